// The make-mode log as another program, a crash or a hostile user may
// leave it: cut in the middle of a line, or replaced by a symbolic link.
// What it cannot vouch for is built again, and once only.
#include <filesystem>
#include <string>
#include <vector>

#include "blackbox/build_sandbox.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

class MakeLog : public ::testing::Test {
 protected:
  void SetUp() override {
    box.sb.Write("m0.prg", "function main\n");
    box.sb.Write("m1.prg", "function f\n");
    box.sb.Write("m2.prg", "function g\n");
    box.sb.Write("app.wdprj", "makemode=on\nguilib=\nm0.prg\nm1.prg\nm2.prg\n");
    const RunResult first = box.Run({"app.wdprj"});
    ASSERT_EQ(first.exit_code, 0) << first.output;
    for (const auto& entry : fs::recursive_directory_iterator(box.sb.dir())) {
      if (entry.path().filename() == ".tolvex_log") log = entry.path().string();
    }
    ASSERT_FALSE(log.empty()) << "no make-mode log written";
  }

  // The tool log lines that a run adds: the commands it ran.
  std::vector<std::string> Ran(const std::vector<std::string>& args) {
    const std::size_t before = box.Log().size();
    const RunResult run = box.Run(args);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    std::vector<std::string> lines = box.Log();
    return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
  }

  // Whether Harbour or the C compiler ran on `module` (.prg or .c).
  static bool Compiles(const std::vector<std::string>& ran, const std::string& module) {
    for (const std::string& line : ran) {
      if (line.find(" " + module + ".prg") != std::string::npos ||
          line.find(" " + module + ".c") != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  BuildSandbox box{kMingw};
  std::string log;
};

// A log whose last line lost its end (a run killed while it appended, a
// full disk): that line is not believed, its target is built again, and
// the entry then written does not glue onto the cut one, so the run after
// builds nothing.
TEST_F(MakeLog, ALastLineCutShortIsBuiltAgainOnce) {
  std::string text = box.sb.Read(fs::relative(log, box.sb.dir()).string());
  ASSERT_GT(text.size(), 2u);
  ASSERT_EQ(text.back(), '\n');
  const std::size_t last_line = text.rfind('\n', text.size() - 2) + 1;
  const std::size_t cut = last_line + (text.size() - 1 - last_line) / 2;
  std::ofstream(log, std::ios::binary | std::ios::trunc) << text.substr(0, cut);

  const std::vector<std::string> again = Ran({"app.wdprj"});
  int compiled = 0;
  for (const char* source : {"m0", "m1", "m2"}) compiled += Compiles(again, source);
  EXPECT_GE(compiled, 1) << "the cut entry was believed: the log read\n" << text.substr(0, cut);
  const std::vector<std::string> after = Ran({"app.wdprj"});
  for (const char* source : {"m0", "m1", "m2"}) {
    EXPECT_FALSE(Compiles(after, source)) << source << " built again: the log reads\n"
                                          << box.sb.Read(fs::relative(log, box.sb.dir()).string());
  }
}

#ifndef _WIN32
// A log that is a symbolic link may say anything about files that somebody
// else wrote: it is not read, so everything is built, and the file it
// points to is left as it was.
TEST_F(MakeLog, ALogThatIsASymbolicLinkIsNotBelieved) {
  const std::string elsewhere = box.sb.Path("elsewhere.log");
  fs::rename(log, elsewhere);
  fs::create_symlink(elsewhere, log);
  const std::string before = box.sb.Read("elsewhere.log");
  const std::vector<std::string> again = Ran({"app.wdprj"});
  for (const char* source : {"m0", "m1", "m2"}) {
    EXPECT_TRUE(Compiles(again, source)) << source << " trusted to a linked log";
  }
  EXPECT_EQ(box.sb.Read("elsewhere.log"), before);
}
#endif

}  // namespace
}  // namespace tolvex::testing
