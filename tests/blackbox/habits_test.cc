// What users of other build tools bring: options from TOLVEX_OPTIONS, and
// -inc for make mode without a project file.
#include "blackbox/build_sandbox.h"

namespace tolvex::testing {
namespace {

bool Has(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

std::size_t Count(const std::vector<std::string>& lines, const std::string& start) {
  std::size_t n = 0;
  for (const std::string& line : lines) n += line.rfind(start, 0) == 0;
  return n;
}

class Habits : public ::testing::Test {
 protected:
  Habits() : box(kMingw) {
    box.sb.Write("util.c", "");
    box.sb.Write("main.c", "");
  }
  BuildSandbox box;
};

// Its words come first, so the command line's own options win; quotes
// group a word.
TEST_F(Habits, TolvexOptionsComeBeforeTheCommandLine) {
  RunResult r = box.Run({"-objpath=cli", "-gui=", "util.c"},
                        {{"TOLVEX_OPTIONS", "-objpath=env  \"-cflags=-DA -DB\""}});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string obj = "cli" + std::string(1, kSep) + "mingw" + kSep + "util.o";
  EXPECT_TRUE(Has(box.Log(), " -DA -DB -I. -I. -o" + obj + " util.c")) << r.output;
  EXPECT_FALSE(box.sb.Exists("env"));
}

#ifndef _WIN32
// A back-quoted part stays as written in the word, and is run with the tool
// that gets it, as on the command line.
TEST_F(Habits, BackQuotesInTolvexOptionsRunWithTheTool) {
  RunResult r = box.Run({"-gui=", "util.c"}, {{"TOLVEX_OPTIONS", "\"-cflags=`echo -DX`\""},
                                              {"PATH", box.sb.BinDir() + ":/bin:/usr/bin"}});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(Has(box.Log(), " -DX -I.")) << r.output;
}
#endif

TEST_F(Habits, EmptyTolvexOptionsChangeNothing) {
  RunResult plain = box.Run({"-gui=", "util.c"});
  RunResult empty = box.Run({"-gui=", "util.c"}, {{"TOLVEX_OPTIONS", " "}});
  EXPECT_EQ(empty.output, plain.output);
}

TEST_F(Habits, IncKeepsTheObjectsAndCompilesOnlyWhatChanged) {
  RunResult first = box.Run({"-inc", "-gui=", "util.c", "main.c"});
  EXPECT_EQ(first.exit_code, 0) << first.output;
  EXPECT_NE(first.output.find("Read options from " + box.S("tolvex.ini")), std::string::npos)
      << "-inc names no configuration file";
  EXPECT_TRUE(box.sb.Exists("util.o"));
  RunResult second = box.Run({"-inc", "-gui=", "util.c", "main.c"});
  EXPECT_EQ(second.exit_code, 0) << second.output;
  // Two compiles and a link, then the link alone.
  EXPECT_EQ(Count(box.Log(), "gcc -c "), 2u);
  EXPECT_EQ(Count(box.Log(), "gcc "), 4u);
}

TEST_F(Habits, IncReachesAProjectFileAndItsSubProjects) {
  box.sb.Write("app.wdprj", "guilib=\nlibs=util\nmain.c\n:project\ntarget=lib\nutil.c\n");
  for (int run = 0; run < 2; ++run) {
    RunResult r = box.Run({"app", "-inc"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
  }
  EXPECT_EQ(Count(box.Log(), "gcc -c "), 2u);
}

}  // namespace
}  // namespace tolvex::testing

namespace tolvex::testing {
namespace {

#ifndef _WIN32  // the fake gcc of the "gcc" row has no ".exe"
// plain_c=on in [HARBOUR]: a build without Harbour sources is checked and
// built as a plain C program; one with them is checked as before.
TEST(PlainC, ABuildWithoutHarbourSourcesNeedsNeitherHarbourNorTheGuiLibrary) {
  Sandbox box;
  box.InstallFake("tool", "bin/gcc");
  box.InstallFake("tool", "bin/ar");
  box.Write("tolvex.ini", "[HARBOUR]\nPLAIN_C=On\n[C_COMPILER]\nid=gcc\nfamily=gcc\nbin_path=" +
                              box.BinDir() + "\ndef_cflags=-c\ndef_linkflags=-g\n");
  box.Write("a.c", "");
  box.Write("b.prg", "");
  RunResult c = box.Run({"a.c"}, {{"FAKE_LOG", box.Path("tools.log")}});
  EXPECT_EQ(c.output.find("Wrong options"), std::string::npos) << c.output;
  EXPECT_NE(c.output.find("Harbour: No Guilib: No BuildRes: No GuiFlags: No Mt mode:No"),
            std::string::npos)
      << c.output;
  const std::string ini = box.Read("tolvex.ini");
  EXPECT_NE(ini.find("\nplain_c=on\n\n[GUILIB]"), std::string::npos) << ini;
  RunResult prg = box.Run({"b.prg", "a.c", "-creatscr"});
  EXPECT_NE(prg.output.find("Empty or wrong harbour executables path"), std::string::npos)
      << prg.output;
}
#endif

}  // namespace
}  // namespace tolvex::testing
