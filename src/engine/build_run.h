// The working values of one Build call, shared by its phases.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/step.h"
#include "os/os.h"
#include "toolchain/compiler.h"

namespace tolvex {

struct Context;
class MakeState;
class StepRunner;
class WdProject;

struct BuildRun {
  BuildRun(Context& ctx_in, WdProject& project_in, StepRunner& runner_in);

  Context& ctx;
  WdProject& project;
  const HCompiler& comp;
  StepRunner& runner;        // every step of the build goes through it
  MakeState* make = nullptr;  // make mode: shared by the run's projects

  bool failed = false;       // a phase failed: later phases are skipped
  bool link_reached = false;  // the link ran (or went into the script)
  os::TimeMs start_time;     // the output must be newer than this
  std::string obj_dir;       // "" or a directory ending in the separator
  std::string comp_dir;      // "{path}"
  std::string hrb_lib_dir;   // "{hL}"
  std::vector<std::string> objects;  // in link order; "{objs}" is ObjectList()
  std::string res;           // compiled resources: "{res}"
  std::vector<std::string> resources;  // the same files, one by one
  std::vector<std::string> erase;  // intermediate files deleted at the end
  EnvPairs saved_env;        // values before the compiler's environment was set

  // A file name as it goes into a command: quoted as the runner's reader
  // needs (StepRunner::Word), so that it stays one word and runs nothing.
  std::string Word(const std::string& path) const;
  // A program or directory from the configuration: quoted only when it
  // holds a blank or a quote, so that every other one stays byte for byte.
  std::string PathWord(const std::string& path) const;
  // The command of a template whose first word may be "{path}" and the
  // program: that word is filled and quoted as one, then the rest.
  std::string Command(const std::string& command_template,
                      const std::vector<std::pair<std::string_view, std::string>>& rest) const;
  // The file a compile makes of `source`: its name with `ext` in the object
  // directory, or "./" (".\\") before a name that begins with "-", so that
  // no tool takes it for an option.
  std::string IntermediateFile(const std::string& source, const std::string& ext) const;
  // A space, `before_each` and the object, for every object.
  std::string ObjectList(std::string_view before_each = {}) const;
  bool IsFamily(std::string_view family) const { return comp.family == family; }
  void Progress(std::string_view text, int kind = 1, std::string_view title = {});
  // Hands the step to the runner.
  void Submit(Step step);
};

// The local time now less one second, but not before today's midnight.
os::TimeMs BuildStartTime();

// A directory as the value of an option such as "-I{gi}" or "-L{gL}". An
// empty one becomes ".", as for a directory that does not apply: a bare
// "-I" or "-L" would take the next word of the command as its directory.
std::string DirectoryWord(const std::string& dir);

using Replacements = std::vector<std::pair<std::string_view, std::string>>;
// Every occurrence of each placeholder replaced, one placeholder after the
// other in the given order.
std::string FillTemplate(std::string text, const Replacements& replacements);

}  // namespace tolvex
