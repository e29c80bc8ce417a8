#include "engine/step_runner.h"

#include "engine/build_run.h"
#include "engine/make_state.h"
#include "os/os.h"
#include "process/messages.h"

namespace tolvex {

namespace {

// The target's time when it is not older than its source (equal times
// count as up to date).
std::optional<os::TimeMs> TimeOfCurrentTarget(const Step& step) {
  const std::string& target = step.outputs.front();
  if (!os::FileExists(target)) return std::nullopt;
  std::optional<os::TimeMs> target_time = os::LastWriteTime(target);
  std::optional<os::TimeMs> source_time = os::LastWriteTime(step.inputs.front());
  if (!target_time || !source_time || *target_time < *source_time) return std::nullopt;
  return target_time;
}

}  // namespace

bool CanBeLeftOut(const Step& step) {
  if (!step.skip_when_current || step.inputs.empty() || step.outputs.empty()) return false;
  const std::optional<os::TimeMs> target_time = TimeOfCurrentTarget(step);
  if (!step.make) return target_time.has_value();
  const bool current = target_time && step.make->IsCurrent(step, *target_time);
  if (!current) step.make->WillRun(step);
  return current;
}

void ShowStepCommand(BuildRun& run, const Step& step) {
  run.Progress("> " + step.command, kProgressLine, step.title);
}

void ReportStepResult(BuildRun& run, Step& step, const StepResult& result) {
  if (result.started) run.Progress(result.output);
  const bool good = !step.judge || step.judge(result);
  if (step.make) step.make->Ran(step, good && result.started && result.exit_code == 0);
  if (!good) {
    run.failed = true;
    return;
  }
  CompleteStep(run, step, true);
}

void CompleteStep(BuildRun& run, Step& step, bool ran) {
  if (step.done) step.done();
  if (ran) run.erase.insert(run.erase.end(), step.temporary.begin(), step.temporary.end());
}

void StepRunner::SetVariable(BuildRun&, std::string_view, std::string_view) {}

void StepRunner::EndProject(BuildRun& run, bool lSub) {
  if (!lSub) SHOWRESULT(run.log);
}

}  // namespace tolvex
