// The one way a build runs its steps: the serial runner (serial_runner.h),
// the parallel one (parallel_runner.h), the build-script writer
// (script_writer.h), the compilation-database writer (compdb_writer.h), and
// a recording fake in the tests. The phases hand their steps over in build
// order and never ask how they are run; every runner takes a step through
// the same life (StartStep, FinishStep) and decides only how it executes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/step.h"

namespace tolvex {

struct BuildRun;

class StepRunner {
 public:
  virtual ~StepRunner() = default;
  // Takes the next step of the run's project. Once a step of the project has
  // failed, later ones are dropped.
  virtual void Submit(BuildRun& run, Step step) = 0;
  // Returns when every step of the run's project has ended and been
  // reported.
  virtual void Wait(BuildRun& run) { (void)run; }
  // A variable of the compiler's environment, set for the build's tools.
  virtual void SetVariable(BuildRun& run, std::string_view name, std::string_view value);
  // A directory the project's steps write into (object or output
  // directory). The build has made it; a build script must make it too, since
  // it may run where the directory does not exist.
  virtual void NeedDirectory(BuildRun& run, const std::string& dir) { (void)run, (void)dir; }
  // The end of the project's build.
  virtual void EndProject(BuildRun& run, bool lSub) { (void)run, (void)lSub; }
  // A file name as one word of a command, read back as that name by what
  // takes the command: the command runner (on Unix, a name with blanks,
  // quotes or back quotes in single quotes; on Windows, a name with blanks
  // in double quotes); other names byte for byte.
  virtual std::string Word(const BuildRun& run, const std::string& path) const;
  // A program or directory from the configuration as one word: for the
  // command runner quoted only when it holds a blank or a quote, so that
  // every other one stays byte for byte.
  virtual std::string PathWord(const BuildRun& run, const std::string& path) const;
};

// How a runner executes a step that is not left out. The rest of a step's
// life is the same whatever executes it, written once (StartStep,
// FinishStep), as ninja's Builder does every chore of an edge around the
// command its CommandRunner runs.
enum class Execution {
  kNow,         // its tool runs at once; the command is shown before it runs
  kOnWorker,    // its tool runs on a worker thread; the command is shown
                // with the result, in build order
  kIntoScript,  // its command goes into the build script; no tool runs
  kIntoCompDb,  // a C compile goes into the compilation database; nothing
                // else of the step takes place
};

// The start of a step's life, when the build reaches it: false when it is
// left out (make mode finds its target up to date, though a build script
// has a step scripted always; a compilation database takes only C
// compiles). A step that will run loses its target's make-mode log entry
// until it has succeeded; then its `before` runs and, for a tool, a command
// too long for the system becomes the step's long form (the response file
// is written, and erased at the end), the command is shown when the tool
// runs now, and the old outputs go when the step says so.
bool StartStep(BuildRun& run, Step& step, Execution how);
// The end of a step's life, in build order. `result`: what its tool gave,
// nullptr when no tool ran (the step was left out or went into the script).
// A tool's output is shown (under its command, for a worker's step), its
// result judged and, in make mode, logged; a failure marks the build
// failed. A step that succeeded or was left out gets its `done`, and one
// that ran puts its temporary files on the erase list.
void FinishStep(BuildRun& run, Step& step, Execution how, const StepResult* result);
// After an interruption, once the tools have ended: the outputs of the
// steps that ran and were not reported go (a make-mode build must not take
// a half-written one as up to date), the run's temporary files go (the
// response file among them), and the program ends as the signal would have
// ended it.
[[noreturn]] void StopInterrupted(BuildRun& run, const std::vector<const Step*>& unreported);

}  // namespace tolvex
