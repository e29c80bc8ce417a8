#include "engine/step_runner.h"

#include "engine/build_run.h"
#include "os/os.h"
#include "config/context.h"
#include "process/messages.h"
#include "util/paths.h"
#include "util/command_words.h"

namespace tolvex {

bool CanBeLeftOut(const Step& step) {
  if (!step.skip_when_current || step.inputs.empty() || step.outputs.empty()) return false;
  const std::string& source = step.inputs.front();
  const std::string& target = step.outputs.front();
  if (!os::FileExists(target)) return false;
  // The target counts when it is not older than its source (equal times too).
  std::optional<os::TimeMs> target_time = os::LastWriteTime(target);
  std::optional<os::TimeMs> source_time = os::LastWriteTime(source);
  return target_time && source_time && *target_time >= *source_time;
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
  }
  if (step.judge && !step.judge(result)) {
    run.failed = true;
    return;
  }
  CompleteStep(run, step, true);
}

void CompleteStep(BuildRun& run, Step& step, bool ran) {
  if (step.done) step.done();
  if (ran) run.erase.insert(run.erase.end(), step.temporary.begin(), step.temporary.end());
}

std::string StepRunner::Word(const BuildRun& run, const std::string& path) const {
  return run.ctx.platform().lUnix ? QuoteWord(path) : QuoteWindowsWord(path);
}

void StepRunner::SetVariable(BuildRun&, std::string_view, std::string_view) {}

void StepRunner::EndProject(BuildRun& run, bool lSub) {
  if (!lSub) SHOWRESULT(run.log);
}

}  // namespace tolvex
