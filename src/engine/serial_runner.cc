/*
 * Takes each step from start to finish within Submit, so a failure has set run.failed before the
 * next step arrives.
 */
#include "engine/serial_runner.h"

#include "engine/build_run.h"
#include "os/os.h"
#include "process/runner.h"

namespace tolvex {

void SerialRunner::Submit(BuildRun& run, Step step) {
  if (run.failed) return;
  if (os::Interrupted()) StopInterrupted(run, {});
  if (!StartStep(run, step, Execution::kNow)) {
    // A left-out step still gets its done call; the null result means there is nothing to show or
    // judge.
    FinishStep(run, step, Execution::kNow, nullptr);
    return;
  }
  StepResult result = Execute(step);
  // Comes before FinishStep, which could otherwise log a half-written target as made.
  if (os::Interrupted()) StopInterrupted(run, {&step});
  FinishStep(run, step, Execution::kNow, &result);
}

StepResult SerialRunner::Execute(const Step& step) { return RunTool(step.command); }

StepResult RunTool(const std::string& command) {
  StepResult result;
  const int status = RunCapturing(command, result.output, &result.exit_code);
  // Whether the tool started is kept apart from its exit code, since ReportStepResult shows output
  // only for a started tool.
  result.started = status == os::kRunStarted;
  result.ran_out = WhatRanOut(status);
  return result;
}

}  // namespace tolvex
