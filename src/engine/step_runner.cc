#include "engine/step_runner.h"

#include "config/context.h"
#include "engine/build_run.h"
#include "engine/make_state.h"
#include "os/command_words.h"
#include "os/os.h"
#include "process/messages.h"
#include "util/paths.h"

namespace tolvex {

namespace {

// The target's and the source's stamps when the target is not older than
// its source (equal times count as up to date).
struct CurrentStamps {
  os::FileStamp target;
  os::FileStamp source;
};

std::optional<os::FileStamp> TargetStamp(const std::string& target) {
  // FileExists matches wildcards too; a plain name needs one look.
  if (target.find_first_of("*?") == std::string::npos) return os::FileStampOf(target);
  if (!os::FileExists(target)) return std::nullopt;
  return os::StampOf(target);
}

std::optional<CurrentStamps> StampsOfCurrentTarget(const Step& step) {
  std::optional<os::FileStamp> target = TargetStamp(step.outputs.front());
  if (!target) return std::nullopt;
  std::optional<os::FileStamp> source = os::StampOf(step.inputs.front());
  if (!source || target->time < source->time) return std::nullopt;
  return CurrentStamps{*target, *source};
}

// Whether the step's target is looked at before it starts: a step that
// names its source and target, except one that a build script has always.
bool IsChecked(const Step& step, Execution how) {
  if (step.inputs.empty() || step.outputs.empty()) return false;
  return !(how == Execution::kIntoScript && step.scripted_always);
}

// Make mode: true when the target is up to date, for a step that may be
// left out.
bool TargetIsUpToDate(const Step& step) {
  if (!step.skip_when_current) return false;
  const std::optional<CurrentStamps> stamps = StampsOfCurrentTarget(step);
  if (!step.make) return stamps.has_value();
  return stamps && step.make->LogSaysUpToDate(step, stamps->target, stamps->source);
}

bool RunsATool(Execution how) { return how == Execution::kNow || how == Execution::kOnWorker; }

void UseResponseFileWhenTooLong(BuildRun& run, Step& step) {
  if (!step.long_form || !os::CommandLineTooLong(step.command)) return;
  WriteWholeFile(step.long_form->file, step.long_form->text);
  run.erase.push_back(step.long_form->file);
  step.command = step.long_form->command;
}

// The "> command" line, under the step's title.
void ShowStepCommand(BuildRun& run, const Step& step) {
  run.Progress("> " + step.command, kProgressLine, step.title);
}

// Shows the tool's output and judges the result: false when the build must
// stop. Make mode logs the command of a step that succeeded.
bool ReportStepResult(BuildRun& run, Step& step, const StepResult& result) {
  if (result.started) run.Progress(result.output);
  // The one reason the system gives that is known here: say it.
  if (!result.started) {
    if (std::optional<std::string> why = os::CommandLineTooLong(step.command)) run.Progress(*why);
    if (!result.ran_out.empty()) run.Progress(result.ran_out);
  }
  const bool good = !step.judge || step.judge(result);
  if (step.make) step.make->LogIfMade(step, good && result.started && result.exit_code == 0);
  return good;
}

}  // namespace

bool StartStep(BuildRun& run, Step& step, Execution how) {
  if (how == Execution::kIntoCompDb) return step.compiles_c;
  if (IsChecked(step, how)) {
    if (TargetIsUpToDate(step)) return false;
    // Until the step has succeeded, its target is out of date.
    if (step.make) step.make->ForgetBeforeRun(step);
  }
  if (step.before) step.before();
  if (!RunsATool(how)) return true;
  UseResponseFileWhenTooLong(run, step);
  if (how == Execution::kNow) ShowStepCommand(run, step);
  if (step.remove_outputs_first) {
    for (const std::string& output : step.outputs) os::RemoveFile(output);
  }
  return true;
}

void FinishStep(BuildRun& run, Step& step, Execution how, const StepResult* result) {
  if (how == Execution::kIntoCompDb) return;
  if (result) {
    if (how == Execution::kOnWorker) ShowStepCommand(run, step);
    if (!ReportStepResult(run, step, *result)) {
      run.failed = true;
      return;
    }
  }
  if (step.done) step.done();
  if (result) run.erase.insert(run.erase.end(), step.temporary.begin(), step.temporary.end());
}

void StopInterrupted(BuildRun& run, const std::vector<const Step*>& unreported) {
  for (const Step* step : unreported) {
    for (const std::string& output : step->outputs) os::RemoveFile(output);
  }
  for (const std::string& file : run.erase) os::RemoveFile(file);
  os::ExitInterrupted();
}

std::string StepRunner::Word(const BuildRun& run, const std::string& path) const {
  return run.ctx.platform().lUnix ? QuoteWord(path) : QuoteWindowsWord(path);
}

std::string StepRunner::PathWord(const BuildRun& run, const std::string& path) const {
  return path.find_first_of(" \t'\"`") == std::string::npos ? path : Word(run, path);
}

void StepRunner::SetVariable(BuildRun&, std::string_view, std::string_view) {}

}  // namespace tolvex
