// The include lines found in sources and headers, the directories taken
// from a command, and the files they resolve to, as each compiler finds
// them.
#include "engine/include_scanner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "config/scoped_env.h"
#include "engine/disk.h"
#include "util/temp_dir.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

struct LineCase {
  const char* text;
  IncludeSyntax syntax;
  std::vector<std::string> names;  // "<x>" for an angle include, "?" for a name not told
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.text; }

class IncludeLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(IncludeLines, AreFoundAsTheCompilerReadsThem) {
  std::vector<std::string> names;
  for (const IncludeLine& line : FindIncludes(GetParam().text, GetParam().syntax)) {
    names.push_back(line.name.empty() ? "?" : line.angle ? "<" + line.name + ">" : line.name);
  }
  EXPECT_EQ(names, GetParam().names);
}

constexpr IncludeSyntax kC = IncludeSyntax::kC;
constexpr IncludeSyntax kHb = IncludeSyntax::kHarbour;

INSTANTIATE_TEST_SUITE_P(
    Cases, IncludeLines,
    ::testing::Values(
        LineCase{"#include \"a.h\"\n#include <b.h>\nint x;\n", kC, {"a.h", "<b.h>"}},
        LineCase{"  #  include\t\"a.h\" // why\r\n", kC, {"a.h"}},
        LineCase{"x = 1; #include \"a.h\"\n#define Y \"#include\"\n", kC, {}},
        LineCase{"#include_next <a.h>\n#INCLUDE \"b.h\"\n", kC, {}},
        // A name only the preprocessor can tell: the step always runs.
        LineCase{"#include CFG_H\n# include HEADER(x)\n", kC, {"?", "?"}},
        LineCase{"#include \"\"\n#include \"open\n#include <sys/x.h>", kC, {"?", "?", "<sys/x.h>"}},
        LineCase{"#include 'a.h'\n", kC, {"?"}},
        LineCase{"#include CFG_CH\n", kHb, {"?"}},
        LineCase{"#INCLUDE \"a.ch\"\n#Incl 'b.ch'\n#includ <c.ch>\n", kHb, {"a.ch", "b.ch", "<c.ch>"}},
        LineCase{"#inc \"a.ch\"\n#includes \"b.ch\"\n// #include \"c.ch\"\n", kHb, {}},
        LineCase{"#include \"a.ch\"", IncludeSyntax::kNone, {}}));

struct DirectoryCase {
  const char* command;
  IncludeSyntax syntax;
  bool unix_rules;
  std::vector<std::string> dirs;  // "q:" before an -iquote directory
};

void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.command; }

class CommandDirectories : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(CommandDirectories, AreTheOnesTheCompilerSearches) {
  std::vector<std::string> dirs;
  for (const SearchDirectory& dir :
       CommandIncludeDirectories(GetParam().command, GetParam().syntax, GetParam().unix_rules)) {
    dirs.push_back((dir.quoted_only ? "q:" : "") + dir.path);
  }
  EXPECT_EQ(dirs, GetParam().dirs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandDirectories,
    ::testing::Values(
        DirectoryCase{"harbour -n -i/hb/include -Iinc:more -oobj/ main.prg", kHb, true,
                      {"/hb/include", "inc", "more"}},
        DirectoryCase{"harbour -n /ic:\\hb\\include;inc -i'my dir' a.prg", kHb, false,
                      {"c:\\hb\\include", "inc", "my dir"}},
        DirectoryCase{"harbour /iinc a.prg", kHb, true, {}},
        DirectoryCase{"harbour -i- -i+ -iinc a.prg", kHb, true, {"inc"}},
        DirectoryCase{"gcc -c -I/hb/include -I . -iquote q -isystem s -idirafter=x -o a.o a.c",
                      kC, true, {"/hb/include", ".", "q:q", "s", "=x"}},
        DirectoryCase{"gcc -include pre.h -imacros m.h -isysroot /r -ifoo -I", kC, true, {"foo"}},
        DirectoryCase{"gcc -c `pkg-config --cflags gtk+-2.0` -I\"a b\" a.c", kC, true, {"a b"}},
        DirectoryCase{"cl /c /Iinc /I other /Fo a.obj a.c", kC, false, {"inc", "other"}},
        DirectoryCase{"cc /Iinc/a.c", kC, true, {}}));

class IncludeScannerTest : public ::testing::Test {
 protected:
  IncludeScannerTest() : scanner(disk, "hbinc", true) {}

  // Every file an hour old, unless its time is set.
  void Write(const std::string& file, const std::string& text, int minutes = -60) {
    tmp.Write(file, text);
    fs::last_write_time(tmp.Path(file),
                        base + std::chrono::minutes(minutes));
  }
  os::TimeMs TimeOf(const std::string& file) { return *os::LastWriteTime(file); }

  std::optional<os::TimeMs> Newest(const std::string& source, const std::string& command,
                                   IncludeSyntax syntax) {
    return scanner.NewestInclude(source, command, syntax);
  }

  TempDir tmp;
  ChangeDir cd{tmp.dir()};
  fs::file_time_type base = fs::file_time_type::clock::now();
  RealDisk disk;
  IncludeScanner scanner;
};

// Harbour looks beside the source being compiled, not beside the header
// that holds the line; then in the -i directories, then in its own.
TEST_F(IncludeScannerTest, HarbourResolvesEveryLevelFromTheSourcesDirectory) {
  Write("src/main.prg", "#include \"a.ch\"\n#include <std.ch>\n");
  Write("inc/a.ch", "#include \"b.ch\"\n");
  Write("inc/b.ch", "", -10);       // not used: src/b.ch comes first
  Write("src/b.ch", "", -20);
  Write("src/std.ch", "", -1);      // an angle include is not looked for there
  Write("hbinc/std.ch", "", -30);
  EXPECT_EQ(Newest("src/main.prg", "harbour -iinc src/main.prg", kHb), TimeOf("src/b.ch"));
  Write("hbinc/std.ch", "", -15);
  IncludeScanner fresh(disk, "hbinc", true);
  EXPECT_EQ(fresh.NewestInclude("src/main.prg", "harbour -iinc src/main.prg", kHb),
            TimeOf("hbinc/std.ch"));
}

// Harbour also searches the INCLUDE variable's directories, after the -i
// ones, unless -i- tells it not to.
TEST_F(IncludeScannerTest, HarbourSearchesTheIncludeVariableUnlessTold) {
  Write("main.prg", "#include \"env.ch\"\n");
  Write("one/env.ch", "", -20);
  Write("two/env.ch", "", -10);
  ScopedEnv env(ScopedEnv::Values{{"INCLUDE", "none:two"}});
  scanner.ReadEnvironment();  // as make mode does once the compiler's environment is set
  EXPECT_EQ(Newest("main.prg", "harbour main.prg", kHb), TimeOf("two/env.ch"));
  EXPECT_EQ(Newest("main.prg", "harbour -ione main.prg", kHb), TimeOf("one/env.ch"));
  EXPECT_EQ(Newest("main.prg", "harbour -i- main.prg", kHb), std::nullopt);
}

// C looks beside the file that holds the line for "name", and only in the
// -I directories for <name>.
TEST_F(IncludeScannerTest, CResolvesQuotedNamesBesideTheIncludingFile) {
  Write("main.c", "#include \"sub/a.h\"\n#include <c.h>\n#include <stdio.h>\n");
  Write("sub/a.h", "#include \"b.h\"\n");
  Write("sub/b.h", "", -30);
  Write("b.h", "", -10);            // beside main.c, not beside a.h
  Write("c.h", "", -5);             // <c.h> is not looked for beside the source
  Write("inc/c.h", "", -40);
  EXPECT_EQ(Newest("main.c", "gcc -c -Iinc main.c", kC), TimeOf("sub/b.h"));
}

TEST_F(IncludeScannerTest, NoHeaderFoundGivesNothing) {
  Write("main.c", "#include <stdio.h>\n#include \"missing.h\"\n");
  Write("plain.c", "int x;\n");
  EXPECT_EQ(Newest("main.c", "gcc -c main.c", kC), std::nullopt);
  EXPECT_EQ(Newest("plain.c", "gcc -c plain.c", kC), std::nullopt);
  EXPECT_EQ(Newest("gone.c", "gcc -c gone.c", kC), std::nullopt);
}

// Headers that include each other are followed once each; every one of
// them counts for every source that reaches any of them.
TEST_F(IncludeScannerTest, HeadersThatIncludeEachOtherAreFollowedOnce) {
  Write("a.h", "#include \"b.h\"\n", -50);
  Write("b.h", "#include \"a.h\"\n#include \"c.h\"\n", -40);
  Write("c.h", "#include \"b.h\"\n", -30);
  Write("d.h", "#include \"d.h\"\n", -5);
  Write("one.c", "#include \"a.h\"\n");
  Write("two.c", "#include \"c.h\"\n");
  Write("three.c", "#include \"b.h\"\n#include \"d.h\"\n");
  EXPECT_EQ(Newest("one.c", "gcc one.c", kC), TimeOf("c.h"));
  EXPECT_EQ(Newest("two.c", "gcc two.c", kC), TimeOf("c.h"));
  EXPECT_EQ(Newest("three.c", "gcc three.c", kC), TimeOf("d.h"));
}

// A source is read each time (a step of the run may have written it); a
// header once.
TEST_F(IncludeScannerTest, SourcesAreReadEachTimeHeadersOnce) {
  Write("a.h", "", -50);
  Write("b.h", "", -40);
  Write("main.c", "#include \"a.h\"\n");
  EXPECT_EQ(Newest("main.c", "gcc main.c", kC), TimeOf("a.h"));
  Write("main.c", "#include \"a.h\"\n#include \"b.h\"\n");
  Write("a.h", "", -1);
  EXPECT_EQ(Newest("main.c", "gcc main.c", kC), TimeOf("b.h"));
}

}  // namespace
}  // namespace tolvex::testing
