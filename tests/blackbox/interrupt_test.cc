// Ending a build from outside, as a user, a shell or a CI job does: Ctrl-C,
// SIGTERM and SIGHUP end the running tools (and what they started), remove
// what they half wrote and end tolvexc by that same signal; a signal that
// tolvexc inherits as ignored stays ignored; a kill of tolvexc's whole
// process group leaves no tool running.
#ifndef _WIN32
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "blackbox/build_sandbox.h"
#include "util/strings.h"

namespace tolvex::testing {
namespace {

// Long enough for anything that works to have happened many times over on
// a loaded machine; reached only by a fault.
constexpr auto kGiveUp = std::chrono::seconds(20);

void Project(BuildSandbox& box) {
  box.sb.Write("m0.prg", "function main\n");
  for (int i = 1; i < 6; ++i) box.sb.Write("m" + std::to_string(i) + ".prg", "function f\n");
  box.sb.Write("c0.c", "");
  std::string project = "makemode=on\nguilib=\n";
  for (int i = 0; i < 6; ++i) project += "m" + std::to_string(i) + ".prg\n";
  box.sb.Write("app.wdprj", project + "c0.c\n");
}

// The pid the fake tool logged after `word` ("sleeping", "child"), once it
// has.
pid_t LoggedPid(const BuildSandbox& box, const std::string& word) {
  const auto until = std::chrono::steady_clock::now() + kGiveUp;
  while (std::chrono::steady_clock::now() < until) {
    for (const std::string& line : box.Log()) {
      if (StartsWith(line, word + " ")) return static_cast<pid_t>(std::stol(line.substr(word.size() + 1)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

// A process that has ended counts as gone even while nobody has reaped it.
bool Runs(pid_t pid) {
  if (::kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t paren = text.rfind(')');
  return paren == std::string::npos || text.substr(paren + 2, 1) != "Z";
}

bool EndsSoon(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + kGiveUp;
  while (Runs(pid)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Whether every thread of the process is asleep (blocked in a call). A
// thread that has started a tool tells the watchdog before it next blocks,
// so once all of them sleep after the tool has run, the watchdog knows it.
bool AllThreadsAsleep(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  bool any = false;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return false;
    if (line[close + 2] != 'S') return false;
    any = true;
  }
  return any && !error;
}

bool FallsAsleep(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + kGiveUp;
  while (!AllThreadsAsleep(pid)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A build of app.wdprj, run on a thread, whose m3.prg compile waits in the
// middle of its work until the file "wake" exists.
class SlowBuild {
 public:
  SlowBuild(BuildSandbox& box, std::vector<std::string> args, StartOptions start = {},
            std::map<std::string, std::string> env = {})
      : box_(box) {
    env["FAKE_SLEEP_ON"] = "m3.prg";
    env["FAKE_SLEEP_UNTIL"] = box.sb.Path("wake");
    start.started = [this](long pid) {
      told_ = true;
      tolvexc_.set_value(static_cast<pid_t>(pid));
    };
    ended_ = std::async(std::launch::async, [this, args, env, start] {
      try {
        return box_.Run(args, env, start);
      } catch (...) {
        if (!told_) tolvexc_.set_value(0);  // it never ran: 0, which no test signals
        throw;
      }
    });
    tolvexc = tolvexc_.get_future().get();
  }
  ~SlowBuild() {
    Wake();
    if (ended_.valid()) AwaitWoken();
  }
  void Wake() { box_.sb.Write("wake", ""); }
  // The build's end; nullopt when it did not end (then the tools are woken
  // so that it can).
  std::optional<RunResult> End() {
    if (ended_.wait_for(kGiveUp) != std::future_status::ready) {
      Wake();
      AwaitWoken();
      return std::nullopt;
    }
    return ended_.get();
  }

 private:
  // A build whose tools were woken ends; one that does not is killed, and
  // the case fails saying so, long before ctest's limit.
  void AwaitWoken() {
    if (ended_.wait_for(kGiveUp) == std::future_status::ready) return;
    ADD_FAILURE() << "tolvexc (" << tolvexc << ") did not end once its tools were woken";
    if (tolvexc > 0) ::kill(tolvexc, SIGKILL);
    ended_.wait();
  }

 public:

  pid_t tolvexc = 0;

 private:
  BuildSandbox& box_;
  std::promise<pid_t> tolvexc_;
  std::atomic<bool> told_{false};
  std::future<RunResult> ended_;
};

struct SignalCase {
  std::string name;
  int signal_number;
  std::vector<std::string> args;
};

class Interrupted : public ::testing::TestWithParam<SignalCase> {};

// The tool ends with tolvexc, what it had half written is gone, so that the
// next make-mode build makes it anew, and tolvexc's parent sees it killed
// by the signal, as shells and make need to stop their loops.
TEST_P(Interrupted, EndsTheToolRemovesItsOutputAndDiesByTheSignal) {
  BuildSandbox box(kMingw);
  Project(box);
  SlowBuild build(box, GetParam().args);
  ASSERT_GT(build.tolvexc, 0);
  const pid_t tool = LoggedPid(box, "sleeping");
  ASSERT_GT(tool, 0) << "the slow tool did not start";
  EXPECT_EQ(box.sb.Read("m3.c"), "half written");
  ::kill(build.tolvexc, GetParam().signal_number);
  const std::optional<RunResult> ended = build.End();
  ASSERT_TRUE(ended) << "tolvexc did not end";
  EXPECT_TRUE(WIFSIGNALED(ended->wait_status)) << ended->wait_status << "\n" << ended->output;
  if (WIFSIGNALED(ended->wait_status)) {
    EXPECT_EQ(WTERMSIG(ended->wait_status), GetParam().signal_number);
  }
  EXPECT_FALSE(Runs(tool)) << "the tool still runs";
  EXPECT_FALSE(box.sb.Exists("m3.c")) << "half-written output left";

  RunResult again = box.Run(GetParam().args);
  EXPECT_EQ(again.exit_code, 0) << again.output;
  EXPECT_NE(again.output.find("*** m3.prg *** "), std::string::npos) << again.output;
  EXPECT_NE(box.sb.Read("m3.c"), "half written");
}

INSTANTIATE_TEST_SUITE_P(
    Signals, Interrupted,
    ::testing::Values(SignalCase{"SerialInt", SIGINT, {"app.wdprj"}},
                      SignalCase{"SerialTerm", SIGTERM, {"app.wdprj"}},
                      SignalCase{"SerialHup", SIGHUP, {"app.wdprj"}},
                      SignalCase{"JobsInt", SIGINT, {"app.wdprj", "-jobs=4"}},
                      SignalCase{"JobsTerm", SIGTERM, {"app.wdprj", "-jobs=4"}},
                      SignalCase{"JobsHup", SIGHUP, {"app.wdprj", "-jobs=4"}}),
    [](const auto& info) { return info.param.name; });

// A tool that ended but left a child holding the output pipe: the build
// waits for the pipe; an interruption ends the child too (it shares the
// tool's process group), and tolvexc at once.
TEST(InterruptedBuild, EndsWhatTheToolLeftHoldingThePipe) {
  BuildSandbox box(kMingw);
  Project(box);
  SlowBuild build(box, {"app.wdprj", "-jobs=4"}, {}, {{"FAKE_LEAVE_CHILD", "1"}});
  ASSERT_GT(build.tolvexc, 0);
  const pid_t child = LoggedPid(box, "child");
  ASSERT_GT(child, 0) << "the tool's child did not start";
  ::kill(build.tolvexc, SIGINT);
  const std::optional<RunResult> ended = build.End();
  ASSERT_TRUE(ended) << "tolvexc waited for the tool's child";
  EXPECT_TRUE(WIFSIGNALED(ended->wait_status)) << ended->output;
  EXPECT_FALSE(Runs(child)) << "the tool's child still runs";
}

// nohup: SIGHUP inherited as ignored stays ignored, by tolvexc and its
// tools, and the build goes on to its end.
TEST(InterruptedBuild, AnIgnoredHangupLeavesTheBuildRunning) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"app.wdprj"}, std::vector<std::string>{"app.wdprj", "-jobs=4"}}) {
    BuildSandbox box(kMingw);
    Project(box);
    StartOptions options;
    options.ignored_signals = {SIGHUP};
    SlowBuild build(box, args, options);
    ASSERT_GT(build.tolvexc, 0);
    const pid_t tool = LoggedPid(box, "sleeping");
    ASSERT_GT(tool, 0) << "the slow tool did not start";
    ::kill(build.tolvexc, SIGHUP);
    ::kill(tool, SIGHUP);
    build.Wake();
    const std::optional<RunResult> ended = build.End();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(ended->wait_status)) << ended->output;
    EXPECT_EQ(ended->exit_code, 0) << ended->output;
    EXPECT_EQ(box.sb.Read("m3.c").find("half written"), std::string::npos);
  }
}

// A cancelled CI job or `timeout -s KILL`: SIGKILL to tolvexc's whole
// process group, which tolvexc never sees. No tool outlives it.
// With SIGTERM inherited as ignored, the tools ignore it too: only SIGKILL
// ends them.
TEST(InterruptedBuild, AKilledGroupLeavesNoToolRunning) {
  for (const bool ignoring_term : {false, true})
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"app.wdprj"}, std::vector<std::string>{"app.wdprj", "-jobs=4"}}) {
    SCOPED_TRACE(std::string(ignoring_term ? "SIGTERM ignored, " : "") + args.back());
    BuildSandbox box(kMingw);
    Project(box);
    StartOptions start;
    start.own_group = true;
    if (ignoring_term) start.ignored_signals = {SIGTERM};
    SlowBuild build(box, args, start);
    ASSERT_GT(build.tolvexc, 0);
    const pid_t tool = LoggedPid(box, "sleeping");
    ASSERT_GT(tool, 0) << "the slow tool did not start";
    // Between starting a tool and telling the watchdog, tolvexc runs a few
    // calls; the kill comes once it is past them.
    ASSERT_TRUE(FallsAsleep(build.tolvexc));
    ::kill(-build.tolvexc, SIGKILL);
    const std::optional<RunResult> ended = build.End();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFSIGNALED(ended->wait_status) && WTERMSIG(ended->wait_status) == SIGKILL);
    EXPECT_TRUE(EndsSoon(tool)) << "the tool outlived the killed group";
  }
}

// Whether the process has taken the signal off its pending set (its handler
// runs or has run), looked for until kGiveUp.
bool TakesSignal(pid_t pid, int signal_number) {
  const unsigned long long bit = 1ULL << (signal_number - 1);
  const auto until = std::chrono::steady_clock::now() + kGiveUp;
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    bool pending = false;
    for (std::string line; std::getline(status, line);) {
      if (StartsWith(line, "SigPnd:") || StartsWith(line, "ShdPnd:")) {
        pending = pending || (std::stoull(line.substr(7), nullptr, 16) & bit) != 0;
      }
    }
    if (!pending) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A tool that ignores the first interruption (here it inherits SIGTERM as
// ignored) is ended by the second: SIGKILL, which nothing ignores.
TEST_P(Interrupted, TheSecondEndsAToolThatIgnoresTheFirst) {
  if (GetParam().signal_number == SIGTERM) GTEST_SKIP() << "SIGTERM is the one ignored here";
  BuildSandbox box(kMingw);
  Project(box);
  StartOptions start;
  start.ignored_signals = {SIGTERM};
  SlowBuild build(box, GetParam().args, start);
  ASSERT_GT(build.tolvexc, 0);
  const pid_t tool = LoggedPid(box, "sleeping");
  ASSERT_GT(tool, 0) << "the slow tool did not start";
  ::kill(build.tolvexc, GetParam().signal_number);
  // A second signal sent while the first is still pending would merge with it.
  ASSERT_TRUE(TakesSignal(build.tolvexc, GetParam().signal_number)) << "the first was never taken";
  EXPECT_TRUE(Runs(tool)) << "the tool did not ignore SIGTERM: the case proves nothing";
  ::kill(build.tolvexc, GetParam().signal_number);
  EXPECT_TRUE(EndsSoon(tool)) << "the second interruption left the tool running";
  const std::optional<RunResult> ended = build.End();
  ASSERT_TRUE(ended) << "tolvexc did not end";
  EXPECT_TRUE(WIFSIGNALED(ended->wait_status)) << ended->wait_status << "\n" << ended->output;
}

// A tool that wrote its output and was then killed (a crash, the kernel's
// out-of-memory killer) has failed, whatever it wrote: the build stops.
TEST(KilledTool, IsAFailedStepEvenWithItsOutputWritten) {
  for (const char* jobs : {"", "-jobs=4"}) {
    for (const char* signal_number : {"9", "11"}) {
      BuildSandbox box(kMingw);
      Project(box);
      std::vector<std::string> args{"app.wdprj"};
      if (*jobs) args.push_back(jobs);
      const RunResult run = box.Run(args, {{"FAKE_GCC_SIGNAL", signal_number}});
      EXPECT_EQ(run.exit_code, 1) << jobs << " signal " << signal_number << "\n" << run.output;
      EXPECT_NE(run.output.find("=== Error... ==="), std::string::npos) << run.output;
      EXPECT_EQ(run.output.find("created successfully"), std::string::npos) << run.output;
    }
  }
}

}  // namespace
}  // namespace tolvex::testing
#endif
