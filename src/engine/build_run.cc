/*
 * Turns paths, object lists and command templates into the text of a build's commands, and passes
 * finished steps and progress text on. Quoting is left to the runner, so the same values can suit
 * different command readers.
 */
#include "engine/build_run.h"

#include <algorithm>

#include "config/context.h"
#include "engine/step_runner.h"
#include "process/messages.h"
#include "project/project.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

// The compiler is dereferenced here, so oComp must already be set. The start time is taken now, so
// construct this before any step runs.
BuildRun::BuildRun(Context& ctx_in, WdProject& project_in, StepRunner& runner_in)
    : ctx(ctx_in),
      project(project_in),
      comp(*project_in.oComp),
      runner(runner_in),
      start_time(BuildStartTime()) {}

std::string BuildRun::Word(const std::string& path) const { return runner.Word(*this, path); }

std::string BuildRun::IntermediateFile(const std::string& source, const std::string& ext) const {
  std::string name = FileName(source) + ext;
  if (obj_dir.empty() && StartsWith(name, "-")) return std::string(".") + ctx.platform().cSep + name;
  return obj_dir + name;
}

std::string BuildRun::PathWord(const std::string& path) const {
  return runner.PathWord(*this, path);
}

// Splitting at the first blank before filling keeps a blank inside comp_dir within the program
// word. Placeholders in `rest` are not filled in that first word.
std::string BuildRun::Command(const std::string& command_template,
                              const Replacements& rest) const {
  std::size_t end = command_template.find(' ');
  std::string program = command_template.substr(0, end);
  std::string others = end == std::string::npos ? "" : command_template.substr(end);
  if (program.find("{path}") != std::string::npos) {
    program = PathWord(ReplaceAll(program, "{path}", comp_dir));
  }
  return program + FillTemplate(others, rest);
}

void BuildRun::Progress(std::string_view text, int kind, std::string_view title) {
  SHOWPROGRESS(ctx, text, kind, title);
}

void BuildRun::Submit(Step step) { runner.Submit(*this, std::move(step)); }

std::string BuildRun::ObjectList(std::string_view before_each) const {
  std::string list;
  for (const std::string& object : objects) {
    list += " ";
    list += before_each;
    list += Word(object);
  }
  return list;
}

// At 00:00:00.400, one second back would be yesterday, so midnight is returned instead.
os::TimeMs BuildStartTime() {
  const os::TimeMs now = os::Now();
  return std::max(now - 1000, os::LocalMidnight(now));
}

// A value already inserted is searched again for later placeholders, so the order of the pairs
// matters.
std::string FillTemplate(std::string text, const Replacements& replacements) {
  for (const auto& [placeholder, value] : replacements) text = ReplaceAll(text, placeholder, value);
  return text;
}

std::string DirectoryWord(const std::string& dir) { return IsEmpty(dir) ? "." : dir; }

}  // namespace tolvex
