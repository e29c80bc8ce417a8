// One step of a build, as plain data: a tool to run, the files it reads and
// writes, how its result is judged, and the files to write before it and to
// keep or erase after it. The plan (plan.h) lists a project's steps; the
// builder (builder.h) takes each through its life.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/include_scanner.h"
#include "os/child_environment.h"
#include "process/output_buffer.h"
#include "toolchain/link_explanation.h"

namespace tolvex {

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

// A file a step writes itself before its command: it exists only for the
// tool (the manifest's resource script).
struct FileToWrite {
  std::string file;
  std::string text;
};

// Which tool a step runs, and so how its result is judged.
enum class StepKind {
  kHarbour,   // fails when not started, on a non-zero exit, or "Error" shown
  kCompile,   // a C compile: not started; else, when it stops the build,
              // a non-zero exit or "error" shown as a word
  kResource,  // not started or a non-zero exit
  kLink,      // the linker or librarian: its output written during the
              // build, and a zero exit; the result line says which
};

// How a step's compiler lists the files it read (read_list.h).
enum class ReadListFormat {
  kNone,
  kHarbour,  // Harbour's -gd: "<target>: <file> <file>...", one line, unescaped
  kMake,     // gcc's: a make rule, blanks and '#' escaped
};

// The parts only one or two steps of a plan have (a file written first, the
// response-file form, the link's clues) are shared, so that a plan of
// thousands of compiles stays small.
struct Step {
  StepKind kind = StepKind::kCompile;
  std::string title;                 // shown above the command; "" for none
  std::string command;
  std::vector<std::string> inputs;   // files it reads; inputs[0] is the source
  std::vector<std::string> outputs;  // files it writes; outputs[0] is the target
  // A C compile whose failure stops the build (exitonerr=on).
  bool stops_on_error = true;
  // Make mode: the step is left out when its target is up to date.
  bool skip_when_current = false;
  // The target has an entry in make mode's log (freshness.h). Without make
  // mode it only loses that entry when the step runs, so that a later
  // make-mode build does not trust a target this build rewrote.
  bool logged = false;
  IncludeSyntax includes = IncludeSyntax::kNone;  // how the source's headers are read
  // The words of the command that tell the compiler where headers are (the
  // command without the step's own files), shared by the steps that have
  // the same: make mode finds a step's search path from them, once for all
  // those steps. Unset: the command's words serve.
  std::shared_ptr<const std::string> include_options;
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
  // Once the step is reached and not left out, before its command runs or
  // goes into the script: this file is written, these files go, and these
  // go on the erase list.
  std::shared_ptr<const FileToWrite> write_before;
  std::vector<std::string> remove_when_reached;
  std::vector<std::string> erase_when_reached;
  // The target is an intermediate file: once made or found up to date, it
  // goes on the erase list (a build without make mode keeps no objects).
  bool target_is_intermediate = false;
  // Make mode: the file where the compiler lists what it read, removed
  // before the tool runs (gcc appends to it) and read and removed once it
  // has ended; "" when the compiler lists nothing and the scanner serves.
  // Harbour's is not asked for where its name is taken (freshness.h).
  std::string read_list_file;
  ReadListFormat read_list_format = ReadListFormat::kNone;
  // Variables the tool gets set or removed in its own environment (how the
  // compiler is asked for that list without changing the command).
  os::ChildEnvironment env;
  // Used in place of `command` when that is too long to start.
  std::shared_ptr<const ResponseFileForm> long_form;
  // A program's link: what explains its failure in Harbour's terms (the
  // functions missing or defined twice, the library that holds one).
  std::shared_ptr<const LinkClues> link_clues;
  // Files the step makes for the build only, erased at its end once the
  // step has run; a build script keeps them, since its commands need them.
  std::vector<std::string> temporary;
};

// The order steps keep when several run at once: a step reads its inputs
// and writes its outputs, so it waits for the earlier steps that write any
// of them and for those that read one of its outputs. A step that acts
// before its command (a file written or removed first) waits for every
// earlier step: what it does must only happen for a step that the serial
// build reaches.
class StepOrder {
 public:
  // Names that differ only in case are one file (on Windows). The steps
  // given must outlive the order, which keeps their names without a copy.
  explicit StepOrder(bool fold_case) : fold_case_(fold_case) {}
  // Takes the next step, the index-th: it may start once the steps before
  // the index returned have ended and been reported.
  std::size_t Add(const Step& step, std::size_t index);

 private:
  // One past the index of the last step that writes and that reads a file.
  struct Users {
    std::size_t writer = 0;
    std::size_t reader = 0;
  };
  // The path itself, or its folded form, kept here.
  std::string_view Key(const std::string& path);

  bool fold_case_;
  std::deque<std::string> folded_;
  std::unordered_map<std::string_view, Users> files_;
  std::vector<Users*> read_, written_;  // the step's own, while it is added
};

}  // namespace tolvex
