/*
 * Carries out started commands and hands their results back one by one, either by running tools or
 * by writing script lines. In the real runner StartCommand takes a slot and the result goes
 * through ended_ to WaitForCommand, which alone frees the slot. The calling thread keeps the slot
 * counts and workers_ to itself, while the queue and the tool counts are shared with the workers
 * under mutex_. The script runner has no threads: it queues the id and reports success when asked.
 */
#include "engine/command_runner.h"

#include <algorithm>
#include <system_error>

#include "os/os.h"
#include "process/run_state.h"
#include "process/runner.h"
#include "process/script.h"

namespace tolvex {

StepResult RunTool(const std::string& command, const os::ChildEnvironment* env) {
  StepResult result;
  const int status = RunCapturing(command, result.output, &result.exit_code, env);
  result.started = status == os::kRunStarted;
  result.ran_out = WhatRanOut(status);
  return result;
}

RealCommandRunner::RealCommandRunner(ParallelLimits limits, ToolExecutor execute)
    : limits_(limits), execute_(std::move(execute)) {
  // The order matters: std::clamp needs its upper bound to be no less than 1. Limits of 0 jobs and
  // 4 local jobs become 1 and 1.
  limits_.jobs = std::max(limits_.jobs, 1);
  limits_.local_jobs = std::clamp(limits_.local_jobs, 1, limits_.jobs);
}

RealCommandRunner::~RealCommandRunner() {
  // A worker uses this object's members, and destroying a thread that is still joinable ends the
  // process.
  for (const std::unique_ptr<Running>& running : workers_) {
    if (running->worker.joinable()) running->worker.join();
  }
}

bool RealCommandRunner::CanRunMore(bool must_run_here) const {
  if (running_ >= limits_.jobs) return false;
  // With 8 jobs and 2 local ones, a third local step is refused while a remote one may still
  // start.
  return !must_run_here || running_local_ < limits_.local_jobs;
}

void RealCommandRunner::StartCommand(std::size_t id, const Step& step, bool alone) {
  ++running_;
  const bool local = !step.may_run_remotely;
  if (local) ++running_local_;
  auto running = std::make_unique<Running>(Running{id, local, {}});
  if (limits_.jobs == 1 || alone) {
    // The serial build, or a step with nothing beside it (the link): the
    // tool runs now, on this thread.
    workers_.push_back(std::move(running));
    // No lock is needed, as no worker runs beside this step. The entry in workers_ has no thread,
    // but WaitForCommand needs it to free the slot.
    ended_.push_back({id, execute_(step)});
    return;
  }
  {
    // Counted before the thread exists, so that AwaitRoom in another worker already sees this
    // tool. The lock ends with the block because work() takes it again, perhaps on this same
    // thread.
    std::lock_guard<std::mutex> lock(mutex_);
    ++tools_running_;
  }
  // The step is held by reference and read again on a retry, so it must not move or go before its
  // result is collected.
  auto work = [this, id, &step] {
    StepResult result = execute_(step);
    while (!result.started && !result.ran_out.empty() && AwaitRoom()) result = execute_(step);
    std::lock_guard<std::mutex> lock(mutex_);
    --tools_running_;
    ++tool_ends_;
    ended_.push_back({id, std::move(result)});
    ended_signal_.notify_one();
    room_signal_.notify_all();
  };
  // Out of threads, the tool runs here: slower, but it runs.
  try {
    running->worker = std::thread(work);
  } catch (const std::system_error&) {
    work();
  }
  workers_.push_back(std::move(running));
}

CommandResult RealCommandRunner::WaitForCommand() {
  CommandResult ended;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    ended_signal_.wait(lock, [this] { return !ended_.empty(); });
    ended = std::move(ended_.front());
    ended_.pop_front();
  }
  auto found = std::find_if(workers_.begin(), workers_.end(),
                            [&](const std::unique_ptr<Running>& r) { return r->id == ended.id; });
  // The worker has already queued its result, so this wait is short. Erasing the entry unjoined
  // would end the process.
  if ((*found)->worker.joinable()) (*found)->worker.join();
  if ((*found)->local) --running_local_;
  workers_.erase(found);
  --running_;
  return ended;
}

// A tool that found the system out of descriptors or processes waits for
// another to end and tries again; with none other running (those that wait
// so run nothing) it has failed.
bool RealCommandRunner::AwaitRoom() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The caller counts as running but not yet as waiting, so 1 means it is alone. With 3 tools and
  // 1 waiting, 2 are left and the caller may wait; with 2 waiting, it gives up.
  if (os::Interrupted() || tools_running_ - waiting_for_room_ <= 1) return false;
  ++waiting_for_room_;
  room_signal_.notify_all();
  // Read under the lock, so an end that comes after this point changes the count and cannot be
  // missed.
  const std::size_t seen = tool_ends_;
  room_signal_.wait(lock, [&] {
    return tool_ends_ != seen || tools_running_ - waiting_for_room_ <= 0;
  });
  --waiting_for_room_;
  return true;
}

void ScriptRunner::StartCommand(std::size_t id, const Step& step, bool /*alone*/) {
  CREATESCR(run_, step.command);
  pending_.push_back(id);
}

CommandResult ScriptRunner::WaitForCommand() {
  CommandResult result;
  // Needs a StartCommand before it, as the queue must not be empty.
  result.id = pending_.front();
  pending_.pop_front();
  result.result.started = true;
  return result;
}

void ScriptRunner::SetVariable(std::string_view name, std::string_view value) {
  // COMPILER is a project variable as well; the others are the tools' own.
  ScriptSetVariable(run_, name, value, name == "COMPILER");
}

void ScriptRunner::NeedDirectory(const std::string& dir) {
  // Compared as text: two spellings of one directory give two lines.
  if (std::find(made_.begin(), made_.end(), dir) != made_.end()) return;
  made_.push_back(dir);
  CREATESCR(run_, ScriptMakeDirectoryLine(
                      run_.platform(), ScriptWord(run_.platform(), dir, run_.script_variables())));
}

// Adds its line at once and on each call, so it has to come before the StartCommand it serves.
void ScriptRunner::RemoveBeforeCommand(const std::string& file) {
  CREATESCR(run_, ScriptRemoveFileLine(
                      run_.platform(), ScriptWord(run_.platform(), file, run_.script_variables())));
}

bool ScriptRunner::EndProject() { return WriteScriptFile(run_); }

}  // namespace tolvex
