/*
 * Runs MAIN in-process with lists of arguments and compares its exit status and the console text
 * it leaves. The fixture's constructor first loads tolvex.ini once, so that the file is already
 * complete when a test starts. Each call of Main then makes a new Context, and what one run hands
 * to the next is only what lies on the disk. ReadLine and Wrong build the expected text, and
 * whether ReadLine stands in it tells if an error came before or after the configuration was
 * loaded.
 */
#include "driver/main.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/context.h"
#include "config/read_ini.h"
#include "config/scoped_env.h"
#include "util/paths.h"
#include "util/temp_dir.h"

namespace tolvex {
namespace {

using testing::ChangeDir;
using testing::ScopedEnv;
using testing::TempDir;

// Expected word for word after the banner line; the test puts "\r\n" before each entry and none
// after the last, so a changed blank fails the comparison.
const char* const kUsageLines[] = {
    "tolvexc <files>  [options...]",
    " -bcc              use the Borland C compiler",
    " -mingw            use the Mingw C compiler",
    " -msvc             use the MS Visual Studio",
    " -comp=<compiler>  use C compiler with specified id",
    " -gui=<guilib>     use GUI library with specified id",
    " -lib              build a library",
    " -clean            erase project obj files",
    " -q                shortened output",
    " -gt<lib>          use specified GT library",
    " -L<path>          an additional path to libraries",
    " -mt               build in multithread mode",
    " -{<keyword>}      a keyword-condition for a project file",
    " -pf<options>, -prgflags=<options>  options for Harbour compiler",
    " -cf<options>, -cflags=<options>    options for C compiler",
    " -l<libraries>, -libs=<libraries>   a list of additional libraries",
    " -sp<path>, -srcpath=<path>         a path to source files",
    " -o<name>, -out=<name>              a path and name of output file",
    " -creatscr         create build script (bat or sh) only",
    " @<file>           include file",
    " -i<name>, -ini=<name>              a name of ini file",
};

// MAIN in a fresh current directory that holds a complete tolvex.ini, so
// that loading reads it and writes nothing.
class MainTest : public ::testing::Test {
 protected:
  // The relative name given to READINI resolves because cd, a member, has already changed the
  // directory when this body runs. What this first load prints goes to a console of its own and
  // never reaches the tests.
  MainTest() {
    temp.MakeDir("bin");
    temp.Write("tolvex.ini", "[GUILIB]\nid=wendix\n");
    CapturedConsole ignored;
    Context complete(platform, ignored);
    READINI(complete, "tolvex.ini");
  }

  // The console is emptied first, so a test may call this in a loop and compare the whole text
  // each time.
  int Main(const std::vector<std::string>& args) {
    console.text.clear();
    Context ctx(platform, console);
    return MAIN(ctx, args);
  }

  std::string ReadLine() const {
    return platform.cLineEnd + "Read options from " + CURRPATH() + "tolvex.ini" +
           platform.cLineEnd;
  }
  std::string Wrong(const std::string& text) const {
    return platform.cLineEnd + "Wrong command line option" + platform.cLineEnd + text;
  }

  // Fixed rather than taken from the host, since expected texts below spell out "\r\n". The order
  // of the members matters too: cd and env are initialized from temp, and are destroyed before it.
  Platform platform = Platform::Windows();
  TempDir temp;
  ChangeDir cd{temp.dir()};
  ScopedEnv env{ScopedEnv::Clean(temp.Path("bin"))};
  CapturedConsole console;
};

TEST_F(MainTest, PrintsTheUsageTextWhenThereAreNoFiles) {
  std::string usage = "Tolvex - Wendix Builder 1.21";
  for (const char* line : kUsageLines) usage += std::string("\r\n") + line;
  // No arguments, options alone and a pattern that matches no file all count as having no files,
  // and status 0 says that this is not an error.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"-q"}, {"-clean", "-bcc"}, {"nomatch*.prg"}}) {
    EXPECT_EQ(Main(args), 0);
    EXPECT_EQ(console.text, ReadLine() + usage);
  }
}

// The first three cases fail while the command line is still being gathered, so no "Read options"
// line comes first; the last three fail after loading. loop.rsp includes itself and must end in an
// error rather than endless reading. "-Q" is refused although "-q" is an option, so case matters.
TEST_F(MainTest, ErrorsStopTheRunWithStatusOne) {
  temp.Write("loop.rsp", "@loop.rsp");
  struct Case {
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {{"-ifoo=x.ini"}, Wrong("ifoo=x.ini")},
      {{"@nope.rsp"}, "\r\nFile doesn't exist\r\nnope.rsp"},
      {{"@loop.rsp"}, "\r\nToo many response files\r\nloop.rsp"},
      {{"-Q", "a.prg"}, ReadLine() + Wrong("Q")},
      {{"-msvc"}, ReadLine() + Wrong("msvc compiler is missing in tolvex.ini")},
      {{"main"}, ReadLine() + Wrong("main")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Main(c.args), 1) << c.args.front();
    EXPECT_EQ(console.text, c.want);
  }
}

// 300 MiB that hold nothing (sparse on the disk): the run stops before
// reading it, and the file is not written back.
TEST_F(MainTest, AConfigurationTooLargeToBeOneStopsTheRun) {
  temp.Write("huge.ini", "[VIEW]\n");
  // 300 << 20 is 314572800 bytes, above the limit of 256 MiB (268435456).
  std::filesystem::resize_file(temp.Path("huge.ini"), std::uintmax_t{300} << 20);
  EXPECT_EQ(Main({"-ihuge.ini", "a.prg"}), 1);
  EXPECT_EQ(console.text, "\r\nFile too large (over 256 MiB)\r\n" + CURRPATH() + "huge.ini");
  EXPECT_EQ(std::filesystem::file_size(temp.Path("huge.ini")), std::uintmax_t{300} << 20);
}

// The project is named without its extension, yet "p" is accepted, unlike the bare "main" that is
// refused above.
TEST_F(MainTest, OpenWithOnlyAProjectFileBuildsNothing) {
  temp.Write("p.wdprj", "x.prg\n");
  EXPECT_EQ(Main({"-Open", "p"}), 0);
  EXPECT_EQ(console.text, ReadLine());
}

TEST_F(MainTest, ReadsTheConfigurationNamedOnTheCommandLine) {
  temp.Write("other.ini", "[VIEW]\nfont=x\n");
  EXPECT_EQ(Main({"-q", "-iother.ini"}), 0);
  // other.ini lacks entries, so loading also rewrites it, which gives the second line. The 6 added
  // below is the length of "Tolvex", where the usage text begins.
  const std::string path = CURRPATH() + "other.ini";
  const std::string loading =
      "\r\nRead options from " + path + "\r\n\r\nUpdate options in " + path + "\r\n";
  EXPECT_EQ(console.text.substr(0, loading.size() + 6), loading + "Tolvex");
  // The file was written with "\n" alone; finding the entry between "\r\n" shows that it was
  // rewritten and the value kept.
  EXPECT_NE(ReadWholeFile(path).find("\r\nfont=x\r\n"), std::string::npos);
}

// A project file name that holds a line feed is refused: its lines would
// otherwise be read as the project itself, options and back quotes included.
TEST_F(MainTest, ProjectFileNameWithALineFeedIsRefused) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows file names cannot hold a line feed";
#else
  // The first name is found through the pattern "m*.wdprj". The second is reached from a .prg
  // argument: the part up to the backslash is kept and ".wdprj" put after it, which gives exactly
  // the name of the file `beside`.
  const std::string listed = "main.c\ncflags=`touch ran`\n#.wdprj";
  const std::string beside = "a\nmain.c\n#\\.wdprj";
  temp.Write(listed, "");
  temp.Write(beside, "");
  temp.Write("main.c", "");
  struct Case {
    std::vector<std::string> args;
    std::string name;
  } cases[] = {
      {{"-comp=gcc", "m*.wdprj"}, listed},
      {{"-comp=gcc", "a\nmain.c\n#\\x.prg"}, beside},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Main(c.args), 1) << c.name;
    EXPECT_EQ(console.text, ReadLine() + Wrong(c.name));
  }
#endif
}

}  // namespace
}  // namespace tolvex
