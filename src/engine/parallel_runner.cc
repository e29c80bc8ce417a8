#include "engine/parallel_runner.h"

#include <algorithm>
#include <system_error>

#include "config/context.h"
#include "engine/build_run.h"
#include "os/os.h"
#include "project/project.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

namespace {

// A step that "did it" may still fail once judged: no later step starts
// before it is.
bool MayHaveFailed(const StepResult& result) { return !result.started || result.exit_code != 0; }

std::string StatusName(const Step& step) {
  if (!IsEmpty(step.title)) return step.title;
  if (!step.inputs.empty()) return FileNameExt(step.inputs.front());
  return step.command.substr(0, step.command.find(' '));
}

void RemoveOutputs(const Step& step) {
  for (const std::string& output : step.outputs) os::RemoveFile(output);
}

}  // namespace

ParallelRunner::ParallelRunner(Console& console, ParallelLimits limits, StepExecutor execute)
    : limits_(limits), execute_(std::move(execute)), status_(console) {
  limits_.jobs = std::max(limits_.jobs, 1);
  limits_.local_jobs = std::clamp(limits_.local_jobs, 1, limits_.jobs);
}

ParallelRunner::~ParallelRunner() { JoinAll(); }

void ParallelRunner::Submit(BuildRun& run, Step step) {
  if (run.failed) return;
  if (entries_.empty()) order_.emplace(!run.ctx.platform().lUnix);
  const std::size_t index = entries_.size();
  Entry& entry = entries_.emplace_back();
  entry.after = order_->Add(step, index);
  entry.step = std::move(step);
  Advance(run);
}

// The status line shows from here on, once the number of steps is known.
void ParallelRunner::Wait(BuildRun& run) {
  waiting_ = true;
  Advance(run);
  while (next_report_ < entries_.size() && running_ > 0) {
    AwaitEnd();
    Advance(run);
  }
  waiting_ = false;
  status_.Erase();
  JoinAll();
  entries_.clear();
  next_report_ = 0;
  order_.reset();
  ended_count_ = 0;
}

void ParallelRunner::Advance(BuildRun& run) {
  CollectEnded();
  if (os::Interrupted()) StopInterrupted(run);
  bool progressed = true;
  while (progressed) {
    progressed = ReportReady(run);
    if (StartReady(run)) progressed = true;
  }
  ShowStatus();
}

// Reports the steps that have ended, in order, up to the first that has
// not. After a failure the serial build would have stopped: later steps
// are not reported, and the outputs of those that ran are not kept.
bool ParallelRunner::ReportReady(BuildRun& run) {
  bool progressed = false;
  while (next_report_ < entries_.size()) {
    Entry& entry = entries_[next_report_];
    if (entry.state == State::kRunning) break;
    if (entry.state == State::kWaiting && !run.failed) break;
    if (entry.state == State::kEnded) {
      if (run.failed) {
        LeaveUnreached(run, entry);
      } else {
        Report(run, entry);
      }
    } else if (entry.state == State::kLeftOut && !run.failed) {
      FinishStep(run, entry.step, Execution::kOnWorker, nullptr);
    }
    entry.state = State::kDone;
    entry.result = StepResult{};  // the output has been shown: its memory goes
    ++next_report_;
    progressed = true;
  }
  return progressed;
}

// Starts the waiting steps whose turn has come, earliest first, while there
// is room. A step that ends before its turn to be reported holds its whole
// output until then, so none starts more than kAheadPerJob places per job
// after the next to report: what waits is bounded by the job count, not by
// the build (behind one slow first compile, thousands of outputs).
bool ParallelRunner::StartReady(BuildRun& run) {
  if (run.failed) return false;
  bool started = false;
  const std::size_t end =
      std::min(entries_.size(), next_report_ + kAheadPerJob * static_cast<std::size_t>(limits_.jobs));
  for (std::size_t i = next_report_; i < end && running_ < limits_.jobs; ++i) {
    Entry& entry = entries_[i];
    if (entry.state == State::kEnded && MayHaveFailed(entry.result)) break;
    if (entry.state != State::kWaiting || entry.after > next_report_) continue;
    if (!entry.step.may_run_remotely && running_local_ >= limits_.local_jobs) continue;
    Start(run, entry);
    started = true;
  }
  return started;
}

// Make mode looks at the files now, once the steps before that write them
// have run, as the serial build would see them.
void ParallelRunner::Start(BuildRun& run, Entry& entry) {
  Step& step = entry.step;
  if (!StartStep(run, step, Execution::kOnWorker)) {
    entry.state = State::kLeftOut;
    ++ended_count_;
    return;
  }
  entry.state = State::kRunning;
  ++running_;
  if (!step.may_run_remotely) ++running_local_;
  last_started_ = StatusName(step);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++tools_running_;
  }
  Entry* running = &entry;  // a deque keeps its elements in place as it grows
  auto work = [this, running] {
    StepResult result = execute_(running->step);
    while (!result.started && !result.ran_out.empty() && AwaitRoom()) {
      result = execute_(running->step);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    running->result = std::move(result);
    --tools_running_;
    ++tool_ends_;
    ended_.push_back(running);
    ended_signal_.notify_one();
    room_signal_.notify_all();
  };
  // Out of threads, the step runs here: slower, but it runs.
  try {
    entry.worker = std::thread(work);
  } catch (const std::system_error&) {
    work();
  }
}

// A tool that found the system out of descriptors or processes waits for
// another to end and tries again; with none other running (those that wait
// so run nothing) it has failed.
bool ParallelRunner::AwaitRoom() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (os::Interrupted() || tools_running_ - waiting_for_room_ <= 1) return false;
  ++waiting_for_room_;
  room_signal_.notify_all();
  const std::size_t seen = tool_ends_;
  room_signal_.wait(lock, [&] {
    return tool_ends_ != seen || tools_running_ - waiting_for_room_ <= 0;
  });
  --waiting_for_room_;
  return true;
}

void ParallelRunner::CollectEnded() {
  std::vector<Entry*> ended;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended.swap(ended_);
  }
  for (Entry* entry : ended) {
    if (entry->worker.joinable()) entry->worker.join();
    entry->state = State::kEnded;
    --running_;
    if (!entry->step.may_run_remotely) --running_local_;
    ++ended_count_;
  }
}

void ParallelRunner::AwaitEnd() {
  std::unique_lock<std::mutex> lock(mutex_);
  ended_signal_.wait(lock, [this] { return !ended_.empty(); });
}

void ParallelRunner::Report(BuildRun& run, Entry& entry) {
  status_.Erase();
  FinishStep(run, entry.step, Execution::kOnWorker, &entry.result);
}

// Make mode keeps what a later build can use: the target of a step that may
// be left out, made by a tool that succeeded.
void ParallelRunner::LeaveUnreached(const BuildRun& run, Entry& entry) {
  const Step& step = entry.step;
  const bool usable = run.project.lMake && step.skip_when_current && !MayHaveFailed(entry.result);
  if (!usable) RemoveOutputs(step);
}

// The tools have been told to end: once they have, nothing they left
// half-written may stay to pass for up to date.
void ParallelRunner::StopInterrupted(BuildRun& run) {
  status_.Erase();
  while (running_ > 0) {
    AwaitEnd();
    CollectEnded();
  }
  std::vector<const Step*> unreported;
  for (std::size_t i = next_report_; i < entries_.size(); ++i) {
    if (entries_[i].state == State::kEnded) unreported.push_back(&entries_[i].step);
  }
  tolvex::StopInterrupted(run, unreported);
}

void ParallelRunner::ShowStatus() {
  if (!waiting_) return;
  if (running_ == 0) {
    status_.Erase();
    return;
  }
  status_.Show(ended_count_, entries_.size(), last_started_);
}

void ParallelRunner::JoinAll() {
  for (Entry& entry : entries_) {
    if (entry.worker.joinable()) entry.worker.join();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ended_.clear();
}

}  // namespace tolvex
