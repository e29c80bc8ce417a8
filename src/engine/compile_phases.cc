#include "engine/compile_phases.h"

#include "config/context.h"
#include "engine/build_run.h"
#include "process/messages.h"
#include "project/project.h"
#include "project/variables.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

namespace {

std::string SpaceAndFlags(const std::optional<std::string>& flags) {
  return flags && !IsEmpty(*flags) ? " " + *flags : std::string();
}

std::string HarbourPrefix(BuildRun& run) {
  const Settings& s = run.ctx.settings;
  const WdProject& project = run.project;
  std::string prefix =
      run.PathWord(ENVVARSTRAN(run.ctx, s.cHrbBinPath) + s.platform.cSep + "harbour") + " " +
      s.cHrbDefFlags;
  if (!IsEmpty(run.comp.cHrbTargetFlags)) prefix += " " + run.comp.cHrbTargetFlags;
  prefix += " -i" + run.PathWord(ENVVARSTRAN(run.ctx, s.cHrbIncPath));
  if (project.lGuiLib) prefix += " -i" + run.PathWord(s.cGuiIncPath);
  if (!IsEmpty(project.cFlagsPrg)) prefix += " " + project.cFlagsPrg;
  if (!run.obj_dir.empty()) prefix += " -o" + run.Word(run.obj_dir);
  return prefix;
}

// The compile template with the include and compiler directories filled.
std::string CompileTemplate(BuildRun& run) {
  const Settings& s = run.ctx.settings;
  const WdProject& project = run.project;
  std::string harbour_inc =
      project.lLib || project.lHarbour ? ENVVARSTRAN(run.ctx, s.cHrbIncPath) : ".";
  std::string gui_inc = project.lGuiLib && project.lHarbour ? s.cGuiIncPath : ".";
  return run.Command(run.comp.cCmdComp, {{"{hi}", run.PathWord(DirectoryWord(harbour_inc))},
                                         {"{gi}", run.PathWord(DirectoryWord(gui_inc))},
                                         {"{path}", run.comp_dir}});
}

// The program put in front of every C compile command, and the blank after
// it; "" for none. -launcher= on the command line wins over the compiler's
// launcher key, and an empty one there switches the key off.
std::string LauncherPrefix(BuildRun& run) {
  const std::optional<std::string>& given = run.ctx.settings.cLauncher;
  const std::string launcher = ENVVARSTRAN(run.ctx, given ? *given : run.comp.cLauncher);
  return IsEmpty(launcher) ? std::string() : run.PathWord(launcher) + " ";
}

std::string CompileFlags(const BuildRun& run, const FileEntry& entry) {
  const WdProject& project = run.project;
  std::string flags = project.cDefFlagsC ? *project.cDefFlagsC : run.comp.cFlags;
  if (!IsEmpty(project.cFlagsC)) flags += " " + project.cFlagsC;
  return flags + SpaceAndFlags(entry.flags);
}

// A compile step fails when its tool did not start; a tool that failed (its
// output reports an error, or it exited non-zero or died from a signal)
// stops the build when `stops` says so.
std::function<bool(const StepResult&)> CompileJudge(BuildRun& run, const char* not_started,
                                                    bool (*has_error)(std::string_view),
                                                    bool stops) {
  return [&run, not_started, has_error, stops](const StepResult& result) {
    if (!result.started) {
      run.Progress(not_started);
      return false;
    }
    return !(stops && (result.exit_code != 0 || has_error(result.output)));
  };
}

// Compiles `source` into `target`; make mode leaves it out when the target is
// up to date, its includes read with the given syntax. A target that is not kept goes on the erase list once made.
Step CompileStep(BuildRun& run, std::string command, const std::string& source,
                 const std::string& target, IncludeSyntax includes,
                 std::function<bool(const StepResult&)> judge) {
  Step step;
  step.title = FileNameExt(source);
  step.command = std::move(command);
  step.inputs = {source};
  step.outputs = {target};
  step.skip_when_current = run.project.lMake;
  // Without make mode too, so that a target a later make-mode build would
  // find loses its log entry while this build writes it.
  step.make = run.make;
  if (run.project.lMake) step.includes = includes;
  step.judge = std::move(judge);
  if (!run.project.lMake) step.done = [&run, target] { run.erase.push_back(target); };
  return step;
}

bool HarbourReportsError(std::string_view output) {
  return output.find("Error") != std::string_view::npos;
}

bool CompilerReportsError(std::string_view output) { return HASERROR(output); }

}  // namespace

void HarbourPhase(BuildRun& run) {
  WdProject& project = run.project;
  const std::string prefix = HarbourPrefix(run);
  for (FileEntry& entry : project.aFiles) {
    const std::string source = PS(entry.path, run.ctx.platform());
    if (Lower(FileExtension(source)) != ".prg") continue;
    const std::string target = run.IntermediateFile(source, ".c");
    const std::string command = prefix + SpaceAndFlags(entry.flags) + " " + run.Word(source);
    run.Submit(CompileStep(run, command, source, target, IncludeSyntax::kHarbour,
                           CompileJudge(run, "Error: the Harbour compiler didn't start",
                                        HarbourReportsError, true)));
    // The C phase compiles the generated file in the source's place.
    entry.path = target;
    entry.flags.reset();
  }
}

void CPhase(BuildRun& run) {
  const WdProject& project = run.project;
  const std::string& obj_ext = run.comp.cObjExt;
  // A compilation database names the compiler itself, as its readers need.
  const std::string launcher = run.ctx.settings.lCompDb ? std::string() : LauncherPrefix(run);
  const std::string prepared = CompileTemplate(run);
  for (const FileEntry& entry : project.aFiles) {
    const std::string source = PS(entry.path, run.ctx.platform());
    const std::string ext = Lower(FileExtension(source));
    if (ext == obj_ext) {
      run.objects.push_back(source);  // a ready object file: linked, never deleted
      continue;
    }
    if (ext != ".c" && ext != ".cpp") continue;
    const std::string target = run.IntermediateFile(source, obj_ext);
    const std::string command = launcher + FillTemplate(
        prepared, {{"{obj}", run.Word(target)},
                   {"{src}", run.Word(source)},
                   {"{f}", CompileFlags(run, entry)}});
    Step step = CompileStep(run, command, source, target, IncludeSyntax::kC,
                            CompileJudge(run, "Error: the compiler didn't start",
                                         CompilerReportsError, project.lExitOnErr));
    // The build script compiles every C file, whatever is up to date now.
    step.scripted_always = true;
    step.may_run_remotely = true;
    step.compiles_c = true;
    run.Submit(std::move(step));
    run.objects.push_back(target);
  }
}

}  // namespace tolvex
