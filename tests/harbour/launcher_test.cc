// The compiler launcher with the real Harbour and C compiler, on Linux and
// on Windows under Wine: a stand-in launcher (tests/fakes/launcher.cc) that
// logs its arguments and runs the compiler it is handed sits in front of
// every C compile, and the program built runs.
#include "harbour/harbour_sandbox.h"

namespace tolvex::testing {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(RealHarbour, StandInLauncherRunsEveryCCompile) {
  box.InstallFake("launcher", "bin/launcher");
  const std::string launcher = box.Path("bin/launcher");
  WriteIni("launcher=" + launcher + "\n");
  box.Write("main.prg", CgiProgram("   ? C_TWICE( 21 )\n"));
  box.Write("twice.c", "#include \"hbapi.h\"\nHB_FUNC( C_TWICE ) { hb_retni( hb_parni( 1 ) * 2 ); }\n");
  RunResult r = Build({"-gtcgi", "main.prg", "twice.c"}, "", {{"FAKE_LOG", box.Path("launcher.log")}});
  EXPECT_TRUE(EndsWith(r.output, Succeeded(std::string("main") + kExe))) << r.output;
  EXPECT_EQ(Count(r.output, "> " + launcher + " "), 2u) << r.output;
  const std::vector<std::string> log = Lines(box.Read("launcher.log"));
  ASSERT_EQ(log.size(), 2u) << box.Read("launcher.log");
  const char* sources[] = {" main.c", " twice.c"};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(log[i].starts_with("launcher ")) << log[i];
    EXPECT_NE(log[i].find(" -c "), std::string::npos) << log[i];
    EXPECT_TRUE(EndsWith(log[i], sources[i])) << log[i];
  }
  EXPECT_EQ(RunProgram("main"), Printed({"        42"}));
}

}  // namespace
}  // namespace tolvex::testing
