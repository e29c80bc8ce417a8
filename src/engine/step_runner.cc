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

}  // namespace

bool CanBeLeftOut(const Step& step) {
  if (step.inputs.empty() || step.outputs.empty()) return false;
  if (!step.skip_when_current) {
    if (step.make) step.make->WillRun(step);
    return false;
  }
  const std::optional<CurrentStamps> stamps = StampsOfCurrentTarget(step);
  if (!step.make) return stamps.has_value();
  const bool current = stamps && step.make->IsCurrent(step, stamps->target, stamps->source);
  if (!current) step.make->WillRun(step);
  return current;
}

void UseResponseFileWhenTooLong(BuildRun& run, Step& step) {
  if (!step.long_form || !os::CommandLineTooLong(step.command)) return;
  WriteWholeFile(step.long_form->file, step.long_form->text);
  run.erase.push_back(step.long_form->file);
  step.command = step.long_form->command;
}

void ShowStepCommand(BuildRun& run, const Step& step) {
  run.Progress("> " + step.command, kProgressLine, step.title);
}

void ReportStepResult(BuildRun& run, Step& step, const StepResult& result) {
  if (result.started) run.Progress(result.output);
  // The one reason the system gives that is known here: say it.
  if (!result.started) {
    if (std::optional<std::string> why = os::CommandLineTooLong(step.command)) run.Progress(*why);
    if (!result.ran_out.empty()) run.Progress(result.ran_out);
  }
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
