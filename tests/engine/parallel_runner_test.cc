// The builder with several jobs in-process, against one job: the same
// builds with scripted tools that end in a shuffled order must print the
// same bytes, fail the same way and leave the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/context.h"
#include "engine/build.h"
#include "engine/builder.h"
#include "engine/command_log.h"
#include "engine/command_runner.h"
#include "engine/disk.h"
#include "engine/freshness.h"
#include "os/os.h"
#include "project/project.h"
#include "recording_runner.h"
#include "support/command_log_text.h"
#include "util/paths.h"
#include "util/strings.h"
#include "util/temp_dir.h"

namespace tolvex::testing {
namespace {

// A scripted tool that first checks its inputs are there, as a real one
// would need them, and takes a few milliseconds that depend on its command,
// so that tools started together end in a shuffled order.
class ShuffledTools {
 public:
  explicit ShuffledTools(ScriptedTools tools) : tools_(std::move(tools)) {}

  StepResult Run(const Step& step) {
    const int now = ++running_;
    for (int seen = most_; now > seen && !most_.compare_exchange_weak(seen, now);) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::hash<std::string>{}(step.command) % 7));
    StepResult result;
    const std::string missing = MissingInput(step);
    if (missing.empty()) {
      result = tools_.Run(step);
    } else {
      result = StepResult{true, OutputBuffer("missing " + missing), 1, ""};
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      started_.push_back(step.title);
    }
    --running_;
    return result;
  }

  int most_at_once() const { return most_; }
  std::vector<std::string> started() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }

 private:
  static std::string MissingInput(const Step& step) {
    for (const std::string& input : step.inputs) {
      if (!os::FileExists(input)) return input;
    }
    return "";
  }

  ScriptedTools tools_;
  std::atomic<int> running_{0};
  std::atomic<int> most_{0};
  std::mutex mutex_;
  std::vector<std::string> started_;
};

struct Scenario {
  std::string name;
  std::vector<std::string> files;
  std::map<std::string, ScriptedTool> tools;
  bool make = false;
  bool exit_on_error = true;
};

// What a build left behind: the bytes shown, the verdict, and every file
// with its contents.
struct Left {
  std::string text;
  bool failed = false;
  std::map<std::string, std::string> files;
};

bool operator==(const Left& a, const Left& b) {
  return a.text == b.text && a.failed == b.failed && a.files == b.files;
}

std::ostream& operator<<(std::ostream& out, const Left& outcome) {
  out << "failed=" << outcome.failed << "\n" << outcome.text << "files:";
  for (const auto& [name, bytes] : outcome.files) out << " " << name;
  return out;
}

std::map<std::string, std::string> FilesIn(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = std::filesystem::relative(entry.path(), dir).generic_string();
    const std::string bytes = ReadWholeFile(entry.path().string());
    // The scripted tools' outputs differ in length, one write from the next.
    files[name] = name == kCommandLogName ? LiveEntriesWithoutStamps(bytes)
                  : StartsWith(bytes, "made") ? "made"
                                              : bytes;
  }
  return files;
}

// A fresh directory with a Harbour compiler and a plain C compiler whose
// templates read plainly.
class Workspace {
 public:
  // Everything printed goes to `console`, when given.
  explicit Workspace(const Scenario& scenario, Console* console_in = nullptr)
      : ctx_(Platform::Unix(), console_in ? *console_in : console) {
    tmp_.Write("hb/bin/harbour", "");
    tmp_.Write("hb/include/hbsetup.ch", "");
    Settings& s = ctx_.settings;
    s.cHrbPath = "hb";
    s.cHrbBinPath = "hb/bin";
    s.cHrbIncPath = "hb/include";
    HCompiler& comp = ctx_.compilers.New("cc", "", s.cHrbPath);
    comp.cCmdComp = "cc {f} -o{obj} {src}";
    comp.cFlags = "-c";
    comp.cObjExt = ".o";
    comp.cCmdLinkExe = "ld -o{out}{objs}";
    comp_ = &comp;
    for (const std::string& file : scenario.files) tmp_.Write(file, "source of " + file);
    scenario_ = &scenario;
  }

  // Builds the scenario's project, `builds` times in a row, with that many
  // jobs.
  Left Build(CommandRunner& runner, int jobs, int builds = 1) {
    Left outcome;
    for (int i = 0; i < builds; ++i) {
      WdProject project;
      project.oComp = comp_;
      project.lGuiLib = false;
      project.lMake = scenario_->make;
      project.lExitOnErr = scenario_->exit_on_error;
      for (const std::string& file : scenario_->files) {
        project.aFiles.push_back({file, std::nullopt});
        if (EndsWith(file, ".prg")) project.lHarbour = true;
      }
      BuildOptions options;
      options.jobs = jobs;
      options.show_status = jobs > 1;
      RealDisk disk;
      if (BuildWith(ctx_, project, runner, options, disk) != Outcome::kSucceeded) {
        outcome.failed = true;
      }
    }
    outcome.text = console.text;
    outcome.files = FilesIn(tmp_.dir());
    return outcome;
  }

  Context& ctx() { return ctx_; }
  CapturedConsole console;

 private:
  TempDir tmp_;
  ChangeDir cd_{tmp_.dir()};
  Context ctx_;
  HCompiler* comp_ = nullptr;
  const Scenario* scenario_ = nullptr;
};

ScriptedTools Tools(const Scenario& scenario) {
  ScriptedTools tools;
  for (const auto& [title, tool] : scenario.tools) tools.Script(title, tool);
  return tools;
}

// Make mode builds twice, the second time with every target up to date; but
// past a failure it keeps what the serial build would not have made, so
// that a second build differs.
int Builds(const Scenario& scenario) { return scenario.make && scenario.tools.empty() ? 2 : 1; }

Left SerialOutcome(const Scenario& scenario) {
  ShuffledTools tools(Tools(scenario));
  RealCommandRunner runner({1, 1}, [&tools](const Step& step) { return tools.Run(step); });
  Workspace workspace(scenario);
  return workspace.Build(runner, 1, Builds(scenario));
}

const char kHarbourError[] = "x.prg(3) Error E0030  Syntax error";

std::vector<std::string> ManyFiles(int prg, int c) {
  std::vector<std::string> files;
  for (int i = 0; i < prg; ++i) files.push_back("m" + std::to_string(i) + ".prg");
  for (int i = 0; i < c; ++i) files.push_back("c" + std::to_string(i) + ".c");
  return files;
}

const Scenario kScenarios[] = {
    {"Success", {"main.prg", "util.c", "more.prg", "ready.o"}, {}},
    {"ManyModules", ManyFiles(24, 6), {}},
    {"HarbourErrorInTheMiddle", ManyFiles(12, 2), {{"m5.prg", {kHarbourError}}}},
    {"HarbourErrorWithExitStatus", ManyFiles(12, 2), {{"m5.prg", {kHarbourError, 1}}}},
    {"CError", ManyFiles(6, 6), {{"c2.c", {"c2.c:1:1: error: expected ';'", 1}}}},
    {"CErrorNotAnErrorHere", ManyFiles(3, 3), {{"c1.c", {"c1.c:1:1: error: x", 1}}},
     false, false},
    {"CompilerDoesNotStart", ManyFiles(6, 2), {{"m3.c", {"", 0, false}}}},
    {"HarbourDoesNotStart", ManyFiles(6, 2), {{"m0.prg", {"", 0, false}}}},
    {"LinkWritesNothing", ManyFiles(6, 2), {{"m0", {"ld: cannot find -lx", 1, true, false}}}},
    {"MakeMode", ManyFiles(10, 3), {}, true},
    {"MakeModeWithAnError", ManyFiles(10, 3), {{"m4.prg", {kHarbourError, 1}}}, true},
};

class ParallelRunnerTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(ParallelRunnerTest, PrintsFailsAndLeavesWhatTheSerialBuildDoes) {
  const Scenario& scenario = GetParam();
  const Left serial = SerialOutcome(scenario);
  ShuffledTools tools(Tools(scenario));
  Workspace workspace(scenario);
  RealCommandRunner runner({8, 3}, [&tools](const Step& step) { return tools.Run(step); });
  workspace.ctx().lPauses = false;
  Left parallel = workspace.Build(runner, 8, Builds(scenario));
  Left expected = serial;
  if (scenario.make && serial.failed) {
    // The log holds the entries of what was kept as well (tested below).
    parallel.files.erase(kCommandLogName);
    expected.files.erase(kCommandLogName);
    // Make mode keeps what the steps past the failure made well, which a
    // later build can use: compiled files and nothing else.
    for (auto it = parallel.files.begin(); it != parallel.files.end();) {
      const bool extra = expected.files.count(it->first) == 0;
      if (extra) {
        EXPECT_TRUE(EndsWith(it->first, ".c") || EndsWith(it->first, ".o")) << it->first;
      }
      it = extra ? parallel.files.erase(it) : std::next(it);
    }
  }
  EXPECT_EQ(parallel, expected);
  EXPECT_EQ(workspace.console.pauses, 0);
  EXPECT_LE(tools.most_at_once(), 8);
}

INSTANTIATE_TEST_SUITE_P(Builds, ParallelRunnerTest, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return info.param.name; });

// Make mode after a failure: what ran beside the failing step and succeeded
// keeps its target and its log entry, so that once the error is mended the
// next build makes only what had not been made.
TEST(ParallelMakeModeTest, WhatEndedBesideAFailureIsNotMadeAgain) {
  const Scenario scenario{"Mended", ManyFiles(0, 7), {}, true};
  Workspace workspace(scenario);
  workspace.ctx().lPauses = false;
  std::mutex mutex;
  std::vector<std::string> ran;
  ScriptedTools failing;
  failing.Script("c0.c", {"c0.c:1:1: error: expected ';'", 1});
  ScriptedTools mended;
  auto runner_with = [&](ScriptedTools& tools) {
    return RealCommandRunner({4, 4}, [&](const Step& step) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        ran.push_back(step.title);
      }
      return tools.Run(step);
    });
  };
  RealCommandRunner first(runner_with(failing));
  ASSERT_TRUE(workspace.Build(first, 4).failed);
  const std::vector<std::string> ran_first = ran;
  ASSERT_GT(ran_first.size(), 1u) << "steps ran beside c0.c";
  ran.clear();
  RealCommandRunner second(runner_with(mended));
  EXPECT_FALSE(workspace.Build(second, 4).failed) << workspace.console.text;
  std::vector<std::string> expected = {"c0.c", "c0"};
  for (int i = 1; i < 7; ++i) {
    const std::string title = "c" + std::to_string(i) + ".c";
    if (std::find(ran_first.begin(), ran_first.end(), title) == ran_first.end()) {
      expected.push_back(title);
    }
  }
  std::sort(expected.begin(), expected.end());
  std::sort(ran.begin(), ran.end());
  EXPECT_EQ(ran, expected);
}

// What a terminal shows once every carriage return has gone back to the
// start of its line, trailing blanks dropped.
std::string Screen(const std::string& bytes) {
  std::string screen;
  std::string line;
  std::size_t column = 0;
  auto end_line = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    screen += line;
    line.clear();
    column = 0;
  };
  for (char c : bytes) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      end_line();
      screen += '\n';
    } else {
      if (column < line.size()) {
        line[column] = c;
      } else {
        line.push_back(c);
      }
      ++column;
    }
  }
  end_line();
  return screen;
}

// A terminal whose bytes a worker thread may wait for.
class WatchedTerminal : public Console {
 public:
  void Write(std::string_view bytes) override {
    std::lock_guard<std::mutex> lock(mutex_);
    text_.append(bytes);
    written_.notify_all();
  }
  void Pause() override {}
  bool IsTerminal() const override { return true; }

  bool WaitFor(const std::string& bytes) {
    std::unique_lock<std::mutex> lock(mutex_);
    return written_.wait_for(lock, std::chrono::seconds(20), [&] {
      return text_.find(bytes) != std::string::npos;
    });
  }
  std::string text() {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable written_;
  std::string text_;
};

TEST(ParallelRunnerStatusTest, ATerminalSeesTheStatusLineOnlyWhileStepsRun) {
  const Scenario scenario{"Status", ManyFiles(4, 1), {}};
  const Left serial = SerialOutcome(scenario);
  ShuffledTools tools(Tools(scenario));
  WatchedTerminal terminal;
  Workspace workspace(scenario, &terminal);
  bool link_saw_its_line = false;
  // The link holds on until its status line is on the screen.
  RealCommandRunner runner({4, 4}, [&](const Step& step) {
    if (step.title == "m0") link_saw_its_line = terminal.WaitFor("\r[9/10] m0");
    return tools.Run(step);
  });
  const Left parallel = workspace.Build(runner, 4);
  EXPECT_TRUE(link_saw_its_line) << terminal.text();
  EXPECT_EQ(Screen(terminal.text()), Screen(serial.text));
  EXPECT_EQ(parallel.files, serial.files);
}

TEST(ParallelRunnerLimitTest, StepsThatMustRunHereKeepToTheLocalLimit) {
  const Scenario scenario{"Limits", ManyFiles(16, 16), {}};
  std::atomic<int> local{0};
  std::atomic<int> most_local{0};
  std::atomic<int> all{0};
  std::atomic<int> most{0};
  auto note = [](std::atomic<int>& count, std::atomic<int>& highest) {
    const int now = ++count;
    for (int seen = highest; now > seen && !highest.compare_exchange_weak(seen, now);) {
    }
  };
  ScriptedTools scripted;
  Workspace workspace(scenario);
  RealCommandRunner runner({6, 2}, [&](const Step& step) {
    note(all, most);
    if (!step.may_run_remotely) note(local, most_local);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    StepResult result = scripted.Run(step);
    if (!step.may_run_remotely) --local;
    --all;
    return result;
  });
  const Left outcome = workspace.Build(runner, 6);
  EXPECT_FALSE(outcome.failed) << outcome;
  EXPECT_LE(most.load(), 6);
  EXPECT_LE(most_local.load(), 2);
}

// Behind one slow first step, the steps after it end and hold their output
// until the first is reported: only a few per job may start meanwhile, so
// that the memory held is bounded by the job count, not by the build.
TEST(ParallelRunnerLimitTest, NoStepStartsFarAheadOfTheNextToReport) {
  constexpr int kJobs = 2;
  const Scenario scenario{"Ahead", ManyFiles(0, 60), {}};
  std::mutex mutex;
  std::condition_variable changed;
  int others_started = 0;
  int others_ended = 0;
  int started_behind_first = 0;
  ScriptedTools scripted;
  Workspace workspace(scenario);
  RealCommandRunner runner({kJobs, kJobs}, [&](const Step& step) {
    std::unique_lock<std::mutex> lock(mutex);
    if (step.title == "c0.c") {
      // Until the others stop starting: each that started has ended, and
      // no other starts for a while after.
      for (int seen = -1; seen != others_started;) {
        seen = others_started;
        changed.wait(lock, [&] { return others_ended == others_started; });
        changed.wait_for(lock, std::chrono::milliseconds(200),
                         [&] { return others_started != seen; });
      }
      started_behind_first = others_started;
    } else {
      ++others_started;
      changed.notify_all();
    }
    lock.unlock();
    StepResult result = scripted.Run(step);
    lock.lock();
    if (step.title != "c0.c") ++others_ended;
    changed.notify_all();
    return result;
  });
  const Left outcome = workspace.Build(runner, kJobs);
  EXPECT_FALSE(outcome.failed) << outcome;
  EXPECT_GE(started_behind_first, kJobs - 1);
  EXPECT_LE(started_behind_first, 4 * kJobs);  // as the README promises
}

// A step that writes a file an earlier step reads starts only once that
// step has ended: the reader holds on a while for the writer to start
// (which, were the order broken, it would) and the writer checks that the
// reader has ended.
TEST(ParallelRunnerOrderTest, AStepWritingAFileWaitsForTheEarlierStepsReadingIt) {
  TempDir tmp;
  ChangeDir in(tmp.dir());
  CapturedConsole console;
  Context ctx(Platform::Unix(), console);
  std::mutex mutex;
  std::condition_variable changed;
  int readers_running = 0;
  bool writer_started = false;
  bool writer_saw_a_reader = false;
  RealCommandRunner runner({4, 4}, [&](const Step& step) {
    std::unique_lock<std::mutex> lock(mutex);
    const bool reads = std::find(step.inputs.begin(), step.inputs.end(), "shared.h") !=
                       step.inputs.end();
    if (step.title == "writer") {
      writer_started = true;
      writer_saw_a_reader = readers_running > 0;
      changed.notify_all();
    } else if (reads) {
      ++readers_running;
      changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return writer_started; });
      --readers_running;
    }
    return StepResult{true, OutputBuffer(""), 0, ""};
  });
  auto step = [](std::string title, std::vector<std::string> inputs,
                 std::vector<std::string> outputs) {
    Step made;
    made.title = std::move(title);
    made.command = "tool " + made.title;
    made.inputs = std::move(inputs);
    made.outputs = std::move(outputs);
    return made;
  };
  // The first step is the next to report when it starts, the one the order
  // takes only once a later step asks: the writer must still wait for it.
  const std::vector<std::vector<Step>> plans = {
      {step("reader1", {"shared.h", "a.c"}, {"a.o"}), step("reader2", {"b.c", "shared.h"}, {"b.o"}),
       step("writer", {"gen.c"}, {"shared.h"})},
      {step("reader1", {"shared.h", "a.c"}, {"a.o"}), step("other", {"b.c"}, {"b.o"}),
       step("writer", {"gen.c"}, {"shared.h"})},
  };
  for (const std::vector<Step>& steps : plans) {
    writer_started = false;
    writer_saw_a_reader = false;
    RealDisk disk;
    Freshness::Options freshness_options;
    freshness_options.runs_tools = false;
    Freshness make(disk, freshness_options);
    BuildOptions options;
    options.jobs = 4;
    Builder builder(ctx, runner, make, disk, options);
    std::vector<std::string> erase;
    EXPECT_EQ(builder.Build(steps, erase), Outcome::kSucceeded) << console.text;
    EXPECT_TRUE(writer_started);
    EXPECT_FALSE(writer_saw_a_reader) << "shared.h was written while " << steps[0].title << " read it";
  }
}

}  // namespace
}  // namespace tolvex::testing
