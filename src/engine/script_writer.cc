#include "engine/script_writer.h"

#include "config/context.h"
#include "engine/build_run.h"
#include "process/script.h"

namespace tolvex {

void ScriptWriter::Submit(BuildRun& run, Step step) {
  if (StartStep(run, step, Execution::kIntoScript)) CREATESCR(run.ctx, step.command);
  FinishStep(run, step, Execution::kIntoScript, nullptr);
}

void ScriptWriter::SetVariable(BuildRun& run, std::string_view name, std::string_view value) {
  // COMPILER is a project variable as well; the others are the tools' own.
  ScriptSetVariable(run.ctx, name, value, name == "COMPILER");
}

// The backslashes of a Windows path stay as they were always written; a
// character that the shell or cmd.exe would act on quotes the word.
std::string ScriptWriter::PathWord(const BuildRun& run, const std::string& path) const {
  return path.find_first_of(" \t'\"`&|;<>()$*?#~!^%") == std::string::npos ? path
                                                                           : Word(run, path);
}

std::string ScriptWriter::Word(const BuildRun& run, const std::string& path) const {
  return ScriptWord(run.ctx.platform(), path, run.ctx.settings.aScriptVars);
}

void ScriptWriter::NeedDirectory(BuildRun& run, const std::string& dir) {
  if (!made_.insert(dir).second) return;
  CREATESCR(run.ctx, ScriptMakeDirectoryLine(run.ctx.platform(), run.Word(dir)));
}

// The script is written at the end of each project's build.
void ScriptWriter::EndProject(BuildRun& run, bool) { CREATESCR(run.ctx); }

}  // namespace tolvex
