// A -jobs build that runs into the system's limits: running out of file
// descriptors waits for a running tool to end and tries again; only with
// none running is it an error, which says what ran out.
#ifndef _WIN32
#include "blackbox/build_sandbox.h"
#include "util/strings.h"

namespace tolvex::testing {
namespace {

// The sanitizers' runtime needs descriptors of its own (it tests memory
// through a pipe): run out of them, it reports faults that are none.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

void Sources(BuildSandbox& box, int count) {
  box.sb.Write("m0.prg", "function main\n");
  std::string project = "guilib=\nm0.prg\n";
  for (int i = 1; i < count; ++i) {
    box.sb.Write("c" + std::to_string(i) + ".c", "");
    project += "c" + std::to_string(i) + ".c\n";
  }
  box.sb.Write("app.wdprj", project);
}

// `ulimit -n 24` leaves room for a few tools at once, not for a hundred;
// the build prints what one tool at a time prints (-jobs=1 prints the
// serial bytes, without the pauses).
TEST(Limits, OutOfDescriptorsAJobsBuildWaitsForRunningTools) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers need descriptors of their own";
  BuildSandbox serial_box(kMingw);
  BuildSandbox parallel_box(kMingw);
  Sources(serial_box, 60);
  Sources(parallel_box, 60);
  StartOptions start;
  start.open_files = 24;
  const RunResult serial = serial_box.Run({"app.wdprj", "-jobs=1"}, {}, start);
  const RunResult parallel =
      parallel_box.Run({"app.wdprj", "-jobs=100"}, {{"FAKE_SHUFFLE", "1"}}, start);
  EXPECT_EQ(serial.exit_code, 0) << serial.output;
  EXPECT_EQ(parallel.exit_code, 0) << parallel.output;
  EXPECT_EQ(ReplaceAll(parallel.output, parallel_box.sb.dir(), serial_box.sb.dir()),
            serial.output);
}

// With no descriptor to spare for even one tool, the build stops and says
// why, before the usual message.
TEST(Limits, WithNothingRunningRunningOutIsAnErrorThatSaysWhat) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers need descriptors of their own";
  for (const char* jobs : {"-jobs=4", ""}) {
    BuildSandbox box(kMingw);
    Sources(box, 3);
    StartOptions start;
    start.open_files = 5;
    std::vector<std::string> args{"app.wdprj"};
    if (*jobs) args.push_back(jobs);
    const RunResult run = box.Run(args, {}, start);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find("> " + box.sb.Path("hb/bin/harbour")), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Error: the system ran out of file descriptors" + kLineEnd +
                              "Error: the Harbour compiler didn't start"),
              std::string::npos)
        << jobs << "\n" << run.output;
  }
}

}  // namespace
}  // namespace tolvex::testing
#endif
