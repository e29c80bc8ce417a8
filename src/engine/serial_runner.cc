#include "engine/serial_runner.h"

#include "engine/build_run.h"
#include "os/os.h"
#include "process/runner.h"

namespace tolvex {

void SerialRunner::Submit(BuildRun& run, Step step) {
  if (run.failed) return;
  if (os::Interrupted()) StopInterrupted(run, {});
  if (CanBeLeftOut(step)) {
    CompleteStep(run, step, false);
    return;
  }
  if (step.before) step.before();
  UseResponseFileWhenTooLong(run, step);
  ShowStepCommand(run, step);
  if (step.remove_outputs_first) {
    for (const std::string& output : step.outputs) os::RemoveFile(output);
  }
  StepResult result = Execute(step);
  if (os::Interrupted()) StopInterrupted(run, {&step});
  ReportStepResult(run, step, result);
}

StepResult SerialRunner::Execute(const Step& step) { return RunTool(step.command); }

StepResult RunTool(const std::string& command) {
  StepResult result;
  const int status = RunCapturing(command, result.output, &result.exit_code);
  result.started = status == os::kRunStarted;
  result.ran_out = WhatRanOut(status);
  return result;
}

}  // namespace tolvex
