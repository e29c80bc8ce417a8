// Building a project: Build hands its steps to the runner that the run's
// mode asks for; tests hand in a runner of their own.
#pragma once

#include <memory>
#include <string>

#include "engine/step_runner.h"

namespace tolvex {

struct Context;
class WdProject;

// The build-script writer in create-script mode, else the parallel runner
// with -jobs, else the serial runner.
std::unique_ptr<StepRunner> MakeStepRunner(Context& ctx);

// Builds the project through the runner that the run's mode asks for.
void Build(Context& ctx, WdProject& project, bool lClean, bool lSub = false);

// Builds the sub-projects, then the project's own files, through `runner`.
void BuildProject(Context& ctx, WdProject& project, StepRunner& runner, bool lClean,
                  bool lSub = false);

}  // namespace tolvex
