// Runs up to n steps at once, the way ninja runs its edges with -j: a step
// starts on a worker thread as soon as the steps it waits for (StepOrder,
// step.h) have succeeded, and every step is reported on the calling thread
// in the order it was submitted, through the step's life the serial runner
// goes through as well (StartStep, FinishStep), so that a parallel build
// prints the serial build's bytes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/step_runner.h"
#include "process/status_line.h"

namespace tolvex {

class Console;

// Runs a step's tool; called on a worker thread, several at once.
using StepExecutor = std::function<StepResult(const Step&)>;

struct ParallelLimits {
  int jobs = 1;        // steps at once
  int local_jobs = 1;  // of them, steps that must run on this machine
};

class ParallelRunner : public StepRunner {
 public:
  ParallelRunner(Console& console, ParallelLimits limits, StepExecutor execute);
  ~ParallelRunner() override;
  ParallelRunner(const ParallelRunner&) = delete;
  ParallelRunner& operator=(const ParallelRunner&) = delete;

  void Submit(BuildRun& run, Step step) override;
  void Wait(BuildRun& run) override;

  // How far ahead of the next step to report a step may start, per job.
  static constexpr std::size_t kAheadPerJob = 4;

 private:
  enum class State { kWaiting, kRunning, kEnded, kLeftOut, kDone };
  struct Entry {
    Step step;
    State state = State::kWaiting;
    // The step may start once every step before this index has been
    // reported (StepOrder::Add).
    std::size_t after = 0;
    StepResult result;
    std::thread worker;
  };

  void Advance(BuildRun& run);
  bool ReportReady(BuildRun& run);
  bool StartReady(BuildRun& run);
  void Start(BuildRun& run, Entry& entry);
  bool AwaitRoom();
  void CollectEnded();
  void AwaitEnd();
  void Report(BuildRun& run, Entry& entry);
  void LeaveUnreached(const BuildRun& run, Entry& entry);
  [[noreturn]] void StopInterrupted(BuildRun& run);
  void ShowStatus();
  void JoinAll();

  ParallelLimits limits_;
  StepExecutor execute_;
  StatusLine status_;

  // The current project's steps in submission order; the first
  // next_report_ of them have been reported.
  std::deque<Entry> entries_;
  std::size_t next_report_ = 0;
  std::optional<StepOrder> order_;  // the project's, set by its first step
  int running_ = 0;
  int running_local_ = 0;
  std::size_t ended_count_ = 0;
  std::string last_started_;
  bool waiting_ = false;  // in Wait: every step of the project is known

  std::mutex mutex_;
  std::condition_variable ended_signal_;
  std::vector<Entry*> ended_;  // guarded by mutex_
  // Guarded by mutex_ as well: the tools started and not ended, those of
  // them that wait for room to start, and the ends so far.
  std::condition_variable room_signal_;
  int tools_running_ = 0;
  int waiting_for_room_ = 0;
  std::size_t tool_ends_ = 0;
};

}  // namespace tolvex
