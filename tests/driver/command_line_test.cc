/*
 * Tests the three passes that turn program arguments into a build request, in the order a run
 * needs them. ExpandArguments replaces response files by their contents and picks the
 * configuration name, ApplyOptions stores the options, and CollectFiles resolves the remaining
 * names to source files. The passes hand their results on through a CommandLine, while quiet mode,
 * the launcher and the job count go to the settings in the Context. Fixtures flatten a result into
 * a string or a list, with a leading "!" and the console text when a pass stops the run, so that
 * tables of cases can compare both outcomes alike.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "config/context.h"
#include "os/os.h"
#include "toolchain/compiler.h"
#include "toolchain/guilib.h"
#include "util/temp_dir.h"

namespace tolvex {
namespace {

using testing::ChangeDir;
using testing::TempDir;
using Args = std::vector<std::string>;

// Two spaces in a row make an empty piece, which ends the reading: "a.prg  b.prg" gives only
// a.prg, and a leading space gives nothing. A piece holding just a tab ends it as well, but a tab
// inside a word does not cut it. Either kind of quote protects spaces, stays in the piece, and
// runs to the end of the text if it is not closed.
TEST(SplitResponseText, CutsAtSingleSpacesUpToTheFirstEmptyPiece) {
  struct Case {
    std::string text;
    Args want;
  } cases[] = {
      {"a.prg b.prg ", {"a.prg", "b.prg"}},
      {"a.prg  b.prg", {"a.prg"}},
      {" a.prg", {}},
      {"", {}},
      {"a.prg \t b.prg", {"a.prg"}},
      {"a\tb c", {"a\tb", "c"}},
      {"-pf\"-w -es2\" x.prg ", {"-pf\"-w -es2\"", "x.prg"}},
      {"'a b' \"c d", {"'a b'", "\"c d"}},
      {"x\"a 'b\"y z", {"x\"a 'b\"y", "z"}},
      {"-gui=\"\" m.prg", {"-gui=\"\"", "m.prg"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitResponseText(c.text), c.want) << c.text;
}

// Applies options to registries holding bcc, mingw, own and wendix, other.
class OptionsTest : public ::testing::Test {
 protected:
  OptionsTest() {
    // msvc is left out on purpose of this list: the option table needs one compiler name that is
    // known but not registered.
    for (const char* id : {"bcc", "mingw", "own"}) ctx.compilers.New(id, "", ctx.settings.cHrbPath);
    ctx.guilibs.New("wendix");
    ctx.guilibs.New("other");
  }

  // The values the options set, in a fixed order; "!" and the message when
  // the pass stopped.
  std::string Apply(const Args& args) {
    console.text.clear();
    CommandLine cl;
    cl.arguments = args;
    if (!ApplyOptions(ctx, cl)) return "!" + console.text;
    std::string out;
    auto add = [&out](const std::string& text) { out += (out.empty() ? "" : " ") + text; };
    // Pointers to optionals keep "not given" apart from "given but empty": an unset option prints
    // nothing, while -launcher= prints "launcher=".
    const std::pair<const char*, const std::optional<std::string>*> values[] = {
        {"gt", &cl.project.gtLib},   {"pf", &cl.project.prgFlags}, {"cf", &cl.project.cFlags},  {"L", &cl.project.libsPath},
        {"l", &cl.project.libs},     {"sp", &cl.srcPath},  {"ob", &cl.project.objPath}, {"o", &cl.project.outName},
        {"launcher", &ctx.settings.cLauncher},
    };
    for (const auto& [name, value] : values) {
      if (*value) add(std::string(name) + "=" + **value);
    }
    if (cl.project.compiler) add("comp=" + cl.project.compiler->id);
    if (cl.guilib) add("gui=" + cl.guilib->id);
    const std::pair<const char*, bool> flags[] = {
        {"nogui", cl.project.noGui}, {"lib", cl.project.lib},   {"clean", cl.clean},
        {"mt", cl.mt},       {"open", cl.open}, {"q", ctx.settings.lQuiet},
        {"creatscr", cl.creatscr}, {"compdb", cl.compdb}};
    for (const auto& [name, on] : flags) {
      if (on) add(name);
    }
    std::string keywords;
    // The brackets make an empty keyword visible, so that -{} shows as [].
    for (const std::string& k : cl.keywords) keywords += "[" + k + "]";
    if (!keywords.empty()) add("kw=" + keywords);
    if (ctx.settings.nJobs != 0) add("jobs=" + std::to_string(ctx.settings.nJobs));
    // These three live in the shared Context and not in the local CommandLine, so they would
    // otherwise show up in the next case of the table.
    ctx.settings.lQuiet = false;
    ctx.settings.cLauncher.reset();
    ctx.settings.nJobs = 0;
    return out;
  }

  CapturedConsole console;
  Context ctx{Platform::Windows(), console};
};

// Options share prefixes, so the order in which they are tried decides: -obuild is -ob with the
// value "uild", not an output name, while -omain falls through to -o. -lib is matched whole, but
// -libs without an equals sign becomes -l with "ibs", and -launcher alone becomes -l with
// "auncher". When an option is given twice, the last value stays.
TEST_F(OptionsTest, TriesTheRowsInOrder) {
  const std::string wrong = "!\r\nWrong command line option\r\n";
  // Short forms of -pf, -o and -sp refuse a value with an equals sign, but -L accepts one, as in
  // C:\a=b. An unknown id in -comp= or -gui= is ignored and keeps the earlier choice, whereas
  // -msvc stops the run with its own message. Ids are matched by case, so -gui=Other selects
  // nothing. A keyword ends at its closing brace and drops what follows: -{win}x gives win. Job
  // counts run from 1 to 256 in digits only, so 08 is 8 but 0, 257 and 2x are refused.
  struct Case {
    Args args;
    std::string want;
  } cases[] = {
      {{}, ""},
      {{"-cflags=-O2"}, "cf=-O2"},
      {{"-cf-O2"}, "cf=-O2"},
      {{"-cf\"-O2 -g\""}, "cf=-O2 -g"},
      {{"-cfA", "-cfB"}, "cf=B"},
      {{"-pf-DX=1"}, wrong + "pf-DX=1"},
      {{"-prgflags=-DX=1"}, "pf=-DX=1"},
      {{"-obuild"}, "ob=uild"},
      {{"-objpath=\"o b\""}, "ob=o b"},
      {{"-out=build"}, "o=build"},
      {{"-omain"}, "o=main"},
      {{"-o=x"}, wrong + "o=x"},
      {{"-LIB"}, "L=IB"},
      {{"-LC:\\a=b"}, "L=C:\\a=b"},
      {{"-libs"}, "l=ibs"},
      {{"-libs=a b"}, "l=a b"},
      {{"-lib"}, "lib"},
      {{"-spsrc/sub"}, "sp=src\\sub"},
      {{"-srcpath=\"a/b\""}, "sp=a\\b"},
      {{"-sp=src"}, wrong + "sp=src"},
      {{"-gtwvt"}, "gt=gtwvt"},
      {{"-mt", "-q", "-clean", "-Open", "-creatscr"}, "clean mt open q creatscr"},
      {{"-i", "-ini=x.ini", "-ifoo"}, ""},
      {{"-comp=xyz"}, ""},
      {{"-comp=own"}, "comp=own"},
      {{"-bcc", "-comp=xyz"}, "comp=bcc"},
      {{"-comp=own", "-mingw"}, "comp=mingw"},
      {{"-msvc"}, wrong + "msvc compiler is missing in tolvex.ini"},
      {{"-gui="}, "nogui"},
      {{"-gui= \t"}, "nogui"},
      {{"-gui=\"\""}, "nogui"},
      {{"-gui=other"}, "gui=other"},
      {{"-gui=Other"}, ""},
      {{"-{win}", "-{win}x", "-{}", "-{abc", "-{ a b }"}, "kw=[win][win][][abc][ a b ]"},
      {{"-launcher=ccache"}, "launcher=ccache"},
      {{"-launcher=\"C:\\my tools\\ccache.exe\""}, "launcher=C:\\my tools\\ccache.exe"},
      {{"-launcher=distcc", "-launcher="}, "launcher="},
      {{"-launcher"}, "l=auncher"},
      {{"-Q"}, wrong + "Q"},
      {{"-Q", "-bcc"}, wrong + "Q"},
      {{"-Opens"}, wrong + "Opens"},
      {{"-"}, wrong},
      {{"main.prg", "@x", "-cleanx"}, wrong + "cleanx"},
      {{"-jobs=1"}, "jobs=1"},
      {{"-jobs=8"}, "jobs=8"},
      {{"-jobs=256"}, "jobs=256"},
      {{"-jobs=08"}, "jobs=8"},
      {{"-jobs=4", "-jobs=2"}, "jobs=2"},
      {{"-jobs=0"}, wrong + "jobs=0"},
      {{"-jobs=257"}, wrong + "jobs=257"},
      {{"-jobs=1000"}, wrong + "jobs=1000"},
      {{"-jobs="}, wrong + "jobs="},
      {{"-jobs=-2"}, wrong + "jobs=-2"},
      {{"-jobs=2x"}, wrong + "jobs=2x"},
      {{"-jobs= 2"}, wrong + "jobs= 2"},
      {{"-jobs8"}, wrong + "jobs8"},
      {{"-Jobs=2"}, wrong + "Jobs=2"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(Apply(c.args), c.want) << joined;
  }
}

// The core count is capped at the largest value that -jobs= accepts: a machine with 300 cores
// would give 256. Taking the minimum here too keeps the test independent of the machine.
TEST_F(OptionsTest, JobsAloneIsOnePerCore) {
  EXPECT_EQ(Apply({"-jobs"}), "jobs=" + std::to_string(std::min(os::ProcessorCount(), 256)));
}

// The first and third passes read the file system: they run in a fresh
// current directory with the platform the program was built for.
class FilesTest : public ::testing::Test {
 protected:
  FilesTest() {
    for (const char* name : {"a.prg", "b.prg", "main.wdprj", "main.prg", "only.prg",
                             "src/c.prg", "src/d.prg", "src/e.c", "-v.c", "src/-o.c"}) {
      temp.Write(name, "");
    }
  }

  // Lets the tables use forward slashes throughout and still match the paths of the host system.
  std::string Native(std::string name) const {
    std::replace(name.begin(), name.end(), '/', ctx.platform().cSep);
    return name;
  }

  // The file list, or "!" and the message.
  std::vector<std::string> Collect(const Args& args) {
    console.text.clear();
    CommandLine cl;
    cl.arguments = args;
    // The options have to be applied first, because -sp sets the directory in which names are then
    // looked up. That is why it also counts for a file named before it.
    if (!ApplyOptions(ctx, cl) || !CollectFiles(ctx, cl)) return {"!" + console.text};
    std::vector<std::string> names;
    for (const FileEntry& entry : cl.project.files) {
      EXPECT_FALSE(entry.flags);
      names.push_back(entry.path);
    }
    return names;
  }

  TempDir temp;
  // Declared after temp, since the directory must exist before it can become the current one.
  ChangeDir cd{temp.dir()};
  CapturedConsole console;
  Context ctx{Platform::Host(), console};
};

TEST_F(FilesTest, ResolvesWildcardsAndInfersExtensions) {
  const std::string& le = ctx.platform().cLineEnd;
  const std::string wrong = "!" + le + "Wrong command line option" + le;
  struct Case {
    Args args;
    std::vector<std::string> want;
  } cases[] = {
      {{"*.prg"}, {"a.prg", "b.prg", "main.prg", "only.prg"}},
      {{"-spsrc", "*.prg"}, {Native("src/c.prg"), Native("src/d.prg")}},
      {{Native("src/*.prg")}, {"c.prg", "d.prg"}},
      {{"src\\*.prg"}, {"c.prg", "d.prg"}},
      {{"src/*.prg"}, {"c.prg", "d.prg"}},
      {{"nomatch*.prg"}, {}},
      {{"main"}, {"main.wdprj"}},
      {{"only", "a"}, {"only.prg", "a.prg"}},
      {{"-spsrc", "c", "e.c", "x.prg"},
       {Native("src/c.prg"), Native("src/e.c"), Native("src/x.prg")}},
      {{"-spsrc", Native("src/d")}, {Native("src/d.prg")}},
      {{"missing.c"}, {"missing.c"}},
      {{"*-v.c"}, {Native("./-v.c")}},
      {{"-spsrc", "*-o.c"}, {Native("src/-o.c")}},
      {{"none"}, {wrong + "none"}},
      {{"a.prg", "-spsrc", "none"}, {wrong + Native("src/none")}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got = Collect(c.args);
    EXPECT_EQ(got, c.want) << c.args.back();
  }
}

// Builds on FilesTest for its temporary current directory, in which the response files are found
// by their bare names.
class ExpandTest : public FilesTest {
 protected:
  // The arguments after the first pass and the configuration name, or "!"
  // and the message.
  std::string Expand(const Args& args) {
    console.text.clear();
    CommandLine cl;
    cl.arguments = args;
    if (!ExpandArguments(ctx, cl)) return "!" + console.text;
    std::string out;
    for (const std::string& a : cl.arguments) out += a + "|";
    return out + "ini=" + cl.iniName;
  }
};

// The contents of a response file go to the end of the list, not to its own place: "@one.rsp x"
// gives x, then -q and y, and last what two.rsp holds. Line ends cut like spaces, so the empty
// line in gap.rsp hides b.prg. The file that names itself ends at a limit on response files
// instead of looping, and a leading byte order mark is dropped. The first error stops the pass, so
// -ixx=1 is reported and the missing file after it is not.
TEST_F(ExpandTest, ExpandsResponseFilesAndTakesTheConfigurationName) {
  temp.Write("one.rsp", "-q @two.rsp y\r\n");
  temp.Write("two.rsp", "z -ini=my.ini\n");
  temp.Write("gap.rsp", "a.prg\n\nb.prg\n");
  temp.Write("flags.rsp", "-pf\"-w -es2\" -gui=\"\"");
  temp.Write("empty.rsp", "");
  temp.Write("sub/in.rsp", "-ifrom_sub\n");
  temp.Write("my file.rsp", "spaced");
  temp.Write("self.rsp", "x @self.rsp");
  temp.Write("bom.rsp", "\xEF\xBB\xBF-q a.prg");
  // 300 MiB that hold nothing (sparse on the disk): refused by its size.
  temp.Write("huge.rsp", "a.prg");
  std::filesystem::resize_file(temp.Path("huge.rsp"), std::uintmax_t{300} << 20);
  const std::string& le = ctx.platform().cLineEnd;
  struct Case {
    Args args;
    std::string want;
  } cases[] = {
      {{}, "ini=tolvex.ini"},
      {{"@one.rsp", "x"}, "x|-q|y|z|-ini=my.ini|ini=my.ini"},
      {{"@gap.rsp"}, "a.prg|ini=tolvex.ini"},
      {{"@flags.rsp"}, "-pf\"-w -es2\"|-gui=\"\"|ini=tolvex.ini"},
      {{"a", "@empty.rsp", "b"}, "a|b|ini=tolvex.ini"},
      {{"@" + Native("sub/in.rsp")}, "-ifrom_sub|ini=from_sub"},
      {{"@\"my file.rsp\""}, "spaced|ini=tolvex.ini"},
      {{"-i"}, "-i|ini="},
      {{"-ini=a=b"}, "-ini=a=b|ini=a=b"},
      {{"-ixx=1", "@missing"}, "!" + le + "Wrong command line option" + le + "ixx=1"},
      {{"@missing"}, "!" + le + "File doesn't exist" + le + "missing"},
      {{"@self.rsp"}, "!" + le + "Too many response files" + le + "self.rsp"},
      {{"@bom.rsp"}, "-q|a.prg|ini=tolvex.ini"},
      {{"@huge.rsp"}, "!" + le + "File too large (over 256 MiB)" + le + "huge.rsp"},
  };
  for (const auto& c : cases) {
    // The first case has no arguments, and calling front on an empty vector is undefined.
    EXPECT_EQ(Expand(c.args), c.want) << (c.args.empty() ? "" : c.args.front());
  }
}

}  // namespace
}  // namespace tolvex
