// Building a project in the run's mode: its sub-projects first, then its
// own files. Each project is checked, planned (plan.h) and handed to the
// builder (builder.h), whose runner the mode chooses; -compdb and -clean
// are functions over the plan.
#pragma once

#include <vector>

#include "engine/builder.h"
#include "engine/outcome.h"

namespace tolvex {

class CommandRunner;
struct Context;
class Disk;
class WdProject;

// Builds the project as ctx.settings.mode says: with the real runner (one
// job, or -jobs), the build-script writer, into the compilation database,
// or cleans it. A sub-project that failed in any way has its old output
// removed before its parent goes on.
Outcome Build(Context& ctx, const WdProject& project);

// The same with the runner, options and disk given (the tests' recording
// runner, a small command-line limit).
Outcome BuildWith(Context& ctx, const WdProject& project, CommandRunner& runner,
                  const BuildOptions& options, Disk& disk);

}  // namespace tolvex
