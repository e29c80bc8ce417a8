// What a run leaves behind for its parent: under a parent that is a
// subreaper, as a container's init or a CI runner may be, whatever tolvexc
// started and did not reap is handed to that parent. A run that ends by
// itself, however it ends, leaves nothing.
#ifdef __linux__
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "blackbox/build_sandbox.h"

namespace tolvex::testing {
namespace {

struct LeftCase {
  std::string name;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  int exit_code;
};

void PrintTo(const LeftCase& left, std::ostream* out) { *out << left.name; }

class RunLeaves : public ::testing::TestWithParam<LeftCase> {};

TEST_P(RunLeaves, NoOrphanForItsParentToReap) {
  BuildSandbox box(kMingw);
  box.sb.Write("m0.prg", "function main\n");
  box.sb.Write("m1.prg", "function f\n");
  box.sb.Write("c0.c", "");
  box.sb.Write("app.wdprj", "makemode=on\nguilib=\nm0.prg\nm1.prg\nc0.c\n");
  StartOptions start;
  start.subreaper = true;
  const RunResult run = box.Run(GetParam().args, GetParam().env, start);
  EXPECT_EQ(run.exit_code, GetParam().exit_code) << run.output;
  EXPECT_EQ(run.orphans, 0) << "processes left for the parent to reap\n" << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunLeaves,
    ::testing::Values(LeftCase{"Usage", {}, {}, 0},
                      LeftCase{"UnknownOption", {"-nosuchoption", "main.prg"}, {}, 1},
                      LeftCase{"Build", {"app.wdprj"}, {}, 0},
                      LeftCase{"Jobs", {"app.wdprj", "-jobs=4"}, {}, 0},
                      LeftCase{"FailedStep", {"app.wdprj", "-jobs=4"}, {{"FAKE_FAIL_ON", "m1.prg"}}, 1},
                      LeftCase{"BackQuotes", {"-cflags=`echo -DX`", "-gui=", "c0.c"}, {}, 0}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tolvex::testing
#endif
