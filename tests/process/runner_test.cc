// The runner's answers for programs that cannot start; runs of real child
// programs are in tests/blackbox/runner_test.cc.
#include "process/runner.h"

#include <gtest/gtest.h>

#include "os/os.h"
#include "util/temp_dir.h"

namespace tolvex {
namespace {

TEST(RunnerNotStarted, LeavesTheOutputAsItWas) {
  const char* commands[] = {"", "   ", "tolvex-no-such-program-7f3a -v", "\"\" x",
                            "./tolvex-missing/run me"};
  for (const char* command : commands) {
    std::optional<std::string> output = "kept";
    EXPECT_EQ(RUNAPP(command, output), os::kRunNotStarted) << command;
    EXPECT_EQ(output, "kept") << command;
    std::optional<std::string> cleared;
    RUNAPP(command, cleared);
    EXPECT_FALSE(cleared) << command;
  }
}

TEST(RunnerNotStarted, WritesNoOutputFile) {
  testing::TempDir tmp;
  const std::string file = tmp.Path("out.txt");
  EXPECT_EQ(RUNCONSOLEAPP("tolvex-no-such-program-7f3a", &file, nullptr), os::kRunNotStarted);
  EXPECT_FALSE(os::FileExists(file));
}

}  // namespace
}  // namespace tolvex
