// The one owner of a step's life, as ninja's Builder owns an edge's: the
// files written and removed around the command, the command shown, the
// result judged and reported, the erase list, and the failure of the
// project. Whether a step is current, and what is logged once it has run,
// it asks make mode's freshness check (freshness.h). A command runner (command_runner.h)
// only starts and waits. Steps may run several at once (up to the runner's
// limits, in the order StepOrder allows), but each is reported in build
// order, so that every runner prints the serial build's bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/outcome.h"
#include "engine/plan.h"
#include "os/os.h"
#include "process/status_line.h"

namespace tolvex {

class CommandRunner;
class Disk;
class Freshness;
class RunState;

struct BuildOptions {
  // More than one: steps run on workers and each command is shown with its
  // result; with one, the command is shown before its tool runs.
  int jobs = 1;
  // -jobs: the status line, on a terminal.
  bool show_status = false;
  // Longer commands go through their response file when they have one;
  // unset, the system's limit as it is when the command is about to run
  // (the environment counts on POSIX).
  std::optional<std::size_t> command_line_limit;
  // -explain: before each step that runs, a line that says why.
  bool explain = false;
};

class Builder {
 public:
  Builder(RunState& run, CommandRunner& runner, Freshness& freshness, Disk& disk,
          BuildOptions options);

  // Takes every step of a plan through its life. The files to erase at the
  // end of the project (intermediates, temporaries, response files) are
  // added to `erase`; after an interruption the tools have ended and the
  // outputs of steps that ran and were not reported are gone.
  Outcome Build(std::vector<Step> steps, std::vector<std::string>& erase);

  // How far ahead of the next step to report a step may start, per job: a
  // step that ends before its turn holds its whole output until then.
  static constexpr std::size_t kAheadPerJob = 4;

 private:
  enum class State { kWaiting, kRunning, kEnded, kLeftOut, kDone };
  struct Entry {
    explicit Entry(Step& step_in) : step(step_in) {}
    Step& step;  // in steps_, which holds the plan's steps in place
    State state = State::kWaiting;
    std::size_t after = 0;  // from StartsAfter, once the order knows it
    StepResult result;
    std::string why;  // -explain's line
  };

  bool StartReady();
  std::size_t StartsAfter(std::size_t index);
  bool ReportReady();
  bool Reach(Entry& entry);
  void Explain(const Entry& entry);
  void Report(Entry& entry, const StepResult* result);
  bool Judge(const Step& step, const StepResult& result, bool show);
  void KeepOrRemoveUnreached(Entry& entry);
  Outcome StopInterrupted();
  void AwaitOne();
  void ShowStepCommand(const Step& step);
  void ExplainLinkFailure(const LinkClues& clues, const StepResult& result);
  std::optional<std::string> TooLong(const std::string& command) const;
  void Progress(std::string_view text, int kind = 1, std::string_view title = {});
  void ShowStatus();

  RunState& run_;
  CommandRunner& runner_;
  Freshness& freshness_;
  Disk& disk_;
  BuildOptions options_;
  StatusLine status_;

  // The current project's.
  std::vector<Step> steps_;
  std::vector<Entry> entries_;
  std::optional<StepOrder> order_;  // with more than one job
  std::size_t ordered_ = 0;         // the first entry the order has not taken
  std::vector<std::string>* erase_ = nullptr;
  os::TimeMs start_time_ = 0;  // the link's output must be newer than this
  std::size_t next_report_ = 0;
  std::size_t ended_count_ = 0;
  int running_ = 0;
  std::string last_started_;
  bool link_reached_ = false;  // the link step ran or went into the script
  Outcome failure_ = Outcome::kSucceeded;
};

// The local time now less one second, but not before today's midnight.
os::TimeMs BuildStartTime();

}  // namespace tolvex
