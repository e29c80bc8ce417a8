// The C compiler launcher with fake tools: the launcher stand-in logs its
// arguments and runs the compiler it was handed, so the log shows exactly
// which commands went through it; the console and the build script show it
// as run.
#include "blackbox/build_sandbox.h"

namespace tolvex::testing {
namespace {

const std::string kOut = "main" + kExeExt;

std::string Line(const std::string& text) { return text + kLineEnd; }

// A mingw console program of main.prg and util.c, with the launcher
// stand-in in bin/ (on PATH), and the launcher key given by `ini`.
class LauncherBuild : public ::testing::Test {
 protected:
  explicit LauncherBuild(const std::string& ini = "launcher=launcher\n") : box(kMingw, ini) {
    box.sb.InstallFake("launcher", "bin/launcher");
    box.sb.Write("main.prg", "function main\n");
    box.sb.Write("util.c", "");
  }

  RunResult Build(std::vector<std::string> options = {}) const {
    for (const char* file : {"-gui=", "main.prg", "util.c"}) options.push_back(file);
    return box.Run(options);
  }

  std::string Harbour() const {
    return box.S("hb/bin/harbour") + " -n -q -w -i" + box.S("hb/include") + " main.prg";
  }
  std::string Cc(const std::string& name) const {
    return box.S("bin") + "\\gcc -c -Wall -I" + box.S("hb/include") + " -I. -o" + name + ".o " +
           name + ".c";
  }
  std::string Link() const {
    return box.S("bin") + "\\gcc -Wall -o" + kOut + "  main.o util.o  -L" + box.S("hb/lib") +
           " -L.  -Wl,--allow-multiple-definition -Wl,--start-group ";
  }

  // The console of the build, each C compile run as `launcher` + " " + Cc.
  std::string Console(const std::string& launcher, const std::string& result) const {
    const std::string before = launcher.empty() ? "" : launcher + " ";
    return kLineEnd + Line("Read options from " + box.S("tolvex.ini")) +
           Line("Harbour: Yes Guilib: No BuildRes: No GuiFlags: No Mt mode:No") +
           Line("*** main.prg *** ") + Line("> " + Harbour()) + Line("") +
           Line("*** main.c *** ") + Line("> " + before + Cc("main")) + Line("") +
           Line("*** util.c *** ") + Line("> " + before + Cc("util")) + Line("") + result;
  }

  BuildSandbox box;
};

// Each C compile, and only it, goes through the launcher, which runs the
// compiler with the command's words.
TEST_F(LauncherBuild, LauncherKeyRunsEveryCCompileAndNothingElse) {
  RunResult r = Build();
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(r.output.starts_with(Console("launcher", "*** " + kOut + " *** " + kLineEnd + "> " +
                                                           Link())))
      << r.output;
  const std::vector<std::string> log = box.Log();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0], Logged("harbour", Harbour()));
  EXPECT_EQ(log[1], Logged("launcher", "launcher " + Cc("main")));
  EXPECT_EQ(log[2], Logged("gcc", Cc("main")));
  EXPECT_EQ(log[3], Logged("launcher", "launcher " + Cc("util")));
  EXPECT_EQ(log[4], Logged("gcc", Cc("util")));
  EXPECT_TRUE(log[5].starts_with(Logged("gcc", Link()))) << log[5];
  EXPECT_TRUE(box.sb.Exists(kOut));
}

TEST_F(LauncherBuild, CommandLineLauncherWinsAndAnEmptyOneSwitchesItOff) {
  box.sb.InstallFake("launcher", "bin/other");
  RunResult r = Build({"-launcher=other"});
  EXPECT_TRUE(r.output.starts_with(Console("other", ""))) << r.output;
  EXPECT_EQ(box.Log()[1], Logged("launcher", "other " + Cc("main")));

  std::filesystem::remove(box.S("tools.log"));
  r = Build({"-launcher="});
  EXPECT_TRUE(r.output.starts_with(Console("", ""))) << r.output;
  EXPECT_EQ(box.Log()[1], Logged("gcc", Cc("main")));
  EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST_F(LauncherBuild, LauncherThatCannotStartIsACompilerThatDidNotStart) {
  RunResult r = Build({"-launcher=no-such-launcher"});
  const std::string console = Console("no-such-launcher", "");
  const std::string failed_at = "> no-such-launcher " + Cc("main") + kLineEnd;
  ASSERT_NE(console.find(failed_at), std::string::npos);
  EXPECT_EQ(r.output, console.substr(0, console.find(failed_at) + failed_at.size()) +
                          Line("Error: the compiler didn't start") + Line("=== Error... ==="));
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(LauncherBuild, BuildScriptRunsTheCompilesThroughTheLauncher) {
  RunResult r = Build({"-creatscr"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(box.Log(), std::vector<std::string>{});
#ifdef _WIN32
  const std::string script = box.sb.Read("_wdprj.bat");
#else
  const std::string script = box.sb.Read("_wdprj.sh");
#endif
  EXPECT_NE(script.find(kLineEnd + Harbour() + kLineEnd + "launcher " + Cc("main") + kLineEnd +
                        "launcher " + Cc("util") + kLineEnd + Link()),
            std::string::npos)
      << script;
}

// The first run wrote back what it found (the sandbox's constructor ran
// it): the launcher line stays, after the compiler's other keys.
TEST_F(LauncherBuild, WriteBackKeepsTheLauncherKey) {
  const std::string ini = box.sb.Read("tolvex.ini");
  const std::size_t launcher =
      ini.find(kLineEnd + "launcher=launcher" + kLineEnd + kLineEnd + "[VIEW]");
  ASSERT_NE(launcher, std::string::npos) << ini;
  EXPECT_LT(ini.find(kLineEnd + "def_syslibs="), launcher) << ini;
  box.Run({"-launcher=other"});
  EXPECT_EQ(box.sb.Read("tolvex.ini"), ini) << "the command line's launcher is never written";
}

}  // namespace
}  // namespace tolvex::testing
