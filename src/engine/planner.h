// The working values of planning one project, shared by the phases
// (compile_phases.h, link_phases.h) that describe its steps.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/plan.h"
#include "project/project.h"
#include "toolchain/compiler.h"

namespace tolvex {

struct Context;
class RunState;

struct Planner {
  Planner(const Context& ctx_in, RunState& messages_in, const WdProject& project_in,
          CommandStyle style_in);

  const Context& ctx;
  RunState& messages;  // where expanding an environment reference reports
  const WdProject& project;
  const HCompiler& comp;
  CommandStyle style;
  ProjectPlan plan;          // what the phases have described so far
  std::string comp_dir;      // "{path}"
  std::string hrb_lib_dir;   // "{hL}"
  // The entries the C phase compiles: each .prg's generated C file in the
  // place of the .prg, without its Harbour flags.
  FileList c_entries;
  std::vector<std::string> objects;  // in link order; "{objs}" is ObjectList()
  // The project source of each object, by the same index: a .prg's for the
  // object of its generated C file.
  std::vector<std::string> object_sources;
  std::string res;           // compiled resources: "{res}"
  std::vector<std::string> resources;  // the same files, one by one

  const std::string& obj_dir() const { return plan.obj_dir; }
  // The text with its environment references expanded.
  std::string Expand(std::string_view text) const;
  const ProjectFlags& flags() const { return plan.flags; }
  // A file name as it goes into a command: quoted as the reader of the
  // command needs (the command runner, the shell or cmd.exe of the build
  // script), so that it stays one word and runs nothing.
  std::string Word(const std::string& path) const;
  // A program or directory from the configuration: quoted only when it
  // holds a blank or a quote (for a script, also a character the shell or
  // cmd.exe would act on), so that every other one stays byte for byte.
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
  void Add(Step step) { plan.steps.push_back(std::move(step)); }
};

// A directory as the value of an option such as "-I{gi}" or "-L{gL}". An
// empty one becomes ".", as for a directory that does not apply: a bare
// "-I" or "-L" would take the next word of the command as its directory.
std::string DirectoryWord(const std::string& dir);

using Replacements = std::vector<std::pair<std::string_view, std::string>>;
// Every occurrence of each placeholder replaced, one placeholder after the
// other in the given order.
std::string FillTemplate(std::string text, const Replacements& replacements);

}  // namespace tolvex
