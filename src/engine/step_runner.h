// The one way a build runs its steps, after ninja's CommandRunner: the
// serial runner (serial_runner.h), the build-script writer
// (script_writer.h), and a recording fake in the tests. The phases hand
// their steps over in build order and never ask how they are run.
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

// Shared by every runner that runs tools, so that each reports a step with
// the same bytes.
// Make mode: true when the step may be left out because its target is up to
// date. Called when the step is about to start: a step found out of date
// loses its target's log entry until it has succeeded.
bool CanBeLeftOut(const Step& step);
// A command too long for the system becomes the step's long form, when it
// has one: the response file is written (and erased at the end).
void UseResponseFileWhenTooLong(BuildRun& run, Step& step);
// The "> command" line, under the step's title.
void ShowStepCommand(BuildRun& run, const Step& step);
// Shows the tool's output, judges the result and then marks the build
// failed or runs the step's `done`; make mode logs the command of a step
// that succeeded.
void ReportStepResult(BuildRun& run, Step& step, const StepResult& result);
// For a step that succeeded or was left out: its `done`; a step that ran
// puts its temporary files on the erase list.
void CompleteStep(BuildRun& run, Step& step, bool ran);
// After an interruption, once the tools have ended: the outputs of the
// steps that ran and were not reported go (a make-mode build must not take
// a half-written one as up to date), the run's temporary files go (the
// response file among them), and the program ends as the signal would have
// ended it.
[[noreturn]] void StopInterrupted(BuildRun& run, const std::vector<const Step*>& unreported);

}  // namespace tolvex
