#include "engine/script_writer.h"

#include "config/context.h"
#include "engine/build_run.h"
#include "config/context.h"
#include "process/script.h"

namespace tolvex {

void ScriptWriter::Submit(BuildRun& run, Step step) {
  if (!step.scripted_always && CanBeLeftOut(step)) {
    CompleteStep(run, step, false);
    return;
  }
  if (step.before) step.before();
  CREATESCR(run.ctx, step.command);
  CompleteStep(run, step, false);
}

void ScriptWriter::SetVariable(BuildRun& run, std::string_view name, std::string_view value) {
  ScriptSetVariable(run.ctx, name, value);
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
