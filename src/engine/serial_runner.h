// Runs each step at once, one tool at a time: the default build.
#pragma once

#include "engine/step_runner.h"

namespace tolvex {

class SerialRunner : public StepRunner {
 public:
  void Submit(BuildRun& run, Step step) override;

 protected:
  // Runs the step's command; the tests' recording runner scripts it instead.
  virtual StepResult Execute(const Step& step);
};

// Runs one command line through the console command runner.
StepResult RunTool(const std::string& command);

}  // namespace tolvex
