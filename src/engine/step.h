// One step of a build: a tool to run, the files it reads and writes, and
// what to do with its result. The phases describe steps; a step runner
// (step_runner.h) takes each through its life (StartStep, FinishStep) and
// runs it, writes it to the build script or records it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/include_scanner.h"
#include "process/output_buffer.h"

namespace tolvex {

class MakeState;

// What one run of a tool gave.
struct StepResult {
  bool started = false;  // false: the tool could not be started
  OutputBuffer output;   // its standard output and standard error, whole
  int exit_code = 0;
  // Why not, when the system ran out of descriptors or processes: the line
  // that says so (a -jobs build tries again once another tool has ended).
  std::string ran_out;
};

// The same command with its list of objects passed through a response
// file, for a command longer than the system starts.
struct ResponseFileForm {
  std::string file;     // its name
  std::string text;     // what it holds, in the form the tool reads
  std::string command;  // the command that names it
};

struct Step {
  std::string title;                 // shown above the command; "" for none
  std::string command;
  std::vector<std::string> inputs;   // files it reads; inputs[0] is the source
  std::vector<std::string> outputs;  // files it writes; outputs[0] is the target
  // Make mode: the step is left out when its target is up to date.
  bool skip_when_current = false;
  // Make mode's record of the run (make_state.h): when set, the target is
  // current only if it was made by this very command and no header of the
  // source, read with this include syntax, is newer than it. Without
  // make mode it only takes the target's log entry away when the step runs.
  MakeState* make = nullptr;
  IncludeSyntax includes = IncludeSyntax::kNone;
  // The build script has the step even when its target is up to date now.
  bool scripted_always = false;
  // The outputs are deleted before the tool runs, so that an old one cannot
  // pass for a new one.
  bool remove_outputs_first = false;
  // The tool may run on another machine (a C compile through a compiler
  // launcher), so a parallel build may run more of these than there are
  // cores here.
  bool may_run_remotely = false;
  // A C compile: what a compilation database (-compdb) records.
  bool compiles_c = false;
  // When the step is reached and not left out, before its command runs or
  // goes into the script.
  std::function<void()> before;
  // Judges the result once its output has been shown: false when the build
  // must stop. Unset: the step never fails.
  std::function<bool(const StepResult&)> judge;
  // After the step succeeded or was left out, in build order.
  std::function<void()> done;
  // Used in place of `command` when that is too long to start.
  std::optional<ResponseFileForm> long_form;
  // Files the step makes for the build only, deleted at its end once the
  // step has run; a build script keeps them, since its commands need them.
  std::vector<std::string> temporary;
};

// The order steps keep when several run at once: a step reads its inputs
// and writes its outputs, so it waits for the earlier steps that write any
// of them and for those that read one of its outputs. A step that acts
// before its command (`before`, outputs removed first) waits for every
// earlier step: what it does must only happen for a step that the serial
// build reaches.
class StepOrder {
 public:
  // Names that differ only in case are one file (on Windows).
  explicit StepOrder(bool fold_case) : fold_case_(fold_case) {}
  // Takes the next step, the index-th: it may start once the steps before
  // the index returned have ended and been reported.
  std::size_t Add(const Step& step, std::size_t index);

 private:
  std::string Key(const std::string& path) const;

  bool fold_case_;
  // For each file, one past the index of the last step that writes (reads)
  // it.
  std::unordered_map<std::string, std::size_t> writers_;
  std::unordered_map<std::string, std::size_t> readers_;
};

}  // namespace tolvex
