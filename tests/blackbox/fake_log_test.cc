// The fake tools' shared log, which every black-box case reads: tools that
// run at once, as -jobs runs them, must each leave their line whole.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "os/os.h"
#include "support/sandbox.h"

namespace tolvex::testing {
namespace {

TEST(FakeToolLog, ToolsRunningAtOnceLeaveEveryLineWhole) {
  Sandbox box;
  box.InstallFake("tool", "bin/ar");
  // Longer than a stream's buffer, so that a line written in pieces shows.
  std::string words;
  for (int i = 0; i < 100; ++i) words += " " + std::string(200, static_cast<char>('a' + i % 26));
  os::SetEnv("FAKE_LOG", box.Path("tools.log"));
  os::SetEnv("FAKE_AR_NOWRITE", "1");
  constexpr int kThreads = 8;
  constexpr int kRuns = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int run = 0; run < kRuns; ++run) {
        int exit_code = -1;
        const os::RunStatus status = os::RunCommand(
            box.Path("bin/ar") + " t" + std::to_string(t) + words, [](std::string_view) {},
            &exit_code);
        EXPECT_EQ(status, os::kRunStarted);
        EXPECT_EQ(exit_code, 0);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  os::UnsetEnv("FAKE_LOG");
  os::UnsetEnv("FAKE_AR_NOWRITE");
  std::vector<int> lines(kThreads, 0);
  const std::string log = box.Read("tools.log");
  std::size_t start = 0;
  for (std::size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = log.substr(start, end - start);
    bool known = false;
    for (int t = 0; t < kThreads; ++t) {
      if (line == "ar t" + std::to_string(t) + words) {
        ++lines[t];
        known = true;
      }
    }
    EXPECT_TRUE(known) << line.substr(0, 200);
  }
  EXPECT_EQ(start, log.size()) << "the log ends in the middle of a line";
  EXPECT_EQ(lines, std::vector<int>(kThreads, kRuns));
}

}  // namespace
}  // namespace tolvex::testing
