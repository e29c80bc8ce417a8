// The course of one build: flags from the GT library, the tool check, the
// compiler's environment, sub-projects, directories, clean mode, the
// phases, and the ending that restores, writes and erases.
#include "engine/build.h"

#include <algorithm>

#include "engine/build_run.h"
#include "engine/check_options.h"
#include "engine/compdb_writer.h"
#include "engine/compile_phases.h"
#include "engine/compiler_environment.h"
#include "engine/link_phases.h"
#include "engine/make_state.h"
#include "engine/output_file.h"
#include "engine/parallel_runner.h"
#include "engine/script_writer.h"
#include "engine/serial_runner.h"
#include "engine/target_check.h"
#include "config/context.h"
#include "os/os.h"
#include "process/messages.h"
#include "project/project.h"
#include "project/variables.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

namespace {

constexpr const char kGuiGtLibs[] = "gttrm;gtwvt;gtxwc;gtwvg;gtwvw;gtwdx";

void ApplyGtLibFlags(WdProject& project) {
  project.lBuildRes = project.lGuiLib;
  if (!IsEmpty(project.cGtLib)) {
    project.lBuildRes = false;
    if (project.cGtLib != "gtwdx") project.lGuiLib = false;
    project.cFlagsPrg += " -d__" + Upper(project.cGtLib) + "__";
    if (std::string_view(kGuiGtLibs).find(project.cGtLib) != std::string_view::npos) {
      project.lGuiLinkFlag = true;
    }
  }
  if (project.lGuiLib) project.lGuiLinkFlag = true;
}

// plain_c=on: a project without Harbour sources is a plain C program,
// built without Harbour and without the GUI library.
bool IsPlainC(const Context& ctx, const WdProject& project) {
  return ctx.settings.lPlainC && !project.lHarbour;
}

// A GUI library problem does not matter to a build without the library.
void CheckTools(Context& ctx, const WdProject& project) {
  std::string message;
  const int result = CHECKOPTIONS(ctx, project, message, !IsPlainC(ctx, project));
  if (result == kCheckOk || (result == kCheckGuiLib && !project.lGuiLib)) return;
  ShowStopMessage(ctx, message + ctx.platform().cLineEnd + "Check your tolvex.ini",
                  "Wrong options");
  FPATHS();
}

// "<objpath>/<compiler id>/", created when missing; "" without an objpath.
std::string ObjectDirectory(const Context& ctx, const WdProject& project) {
  const std::string dir = ObjectDirectoryName(ctx, project);
  if (dir.empty()) return dir;
  const std::string without_separator = dir.substr(0, dir.size() - 1);
  if (!os::IsDirectory(without_separator)) os::MakeDirectories(without_separator);
  return dir;
}

// What the build makes goes; a listed source stays, whatever its name.
void Clean(BuildRun& run) {
  const std::string& obj_ext = run.comp.cObjExt;
  auto remove = [&run](const std::string& file) {
    if (!IsListedSource(run.ctx, run.project, file)) os::RemoveFile(file);
  };
  for (const FileEntry& entry : run.project.aFiles) {
    const std::string name = FileName(entry.path);
    const std::string ext = Lower(FileExtension(entry.path));
    if (ext == ".prg") remove(run.obj_dir + name + ".c");
    if (ext != obj_ext) remove(run.obj_dir + name + obj_ext);
  }
  remove(run.obj_dir + kCommandLogName);
  remove(run.obj_dir + kCommandLockName);
  remove(OutputFile(run.ctx, run.project));
  MSGINFO(run.ctx, "Cleaned");
}

void MakeOutputDirectory(const Context& ctx, WdProject& project) {
  project.cOutPath = PS(project.cOutPath, ctx.platform());
  if (!IsEmpty(project.cOutPath) && !os::IsDirectory(project.cOutPath)) {
    os::MakeDirectories(project.cOutPath);
  }
}

// The object and output directories, without their trailing separator.
void NeedDirectories(BuildRun& run) {
  if (!run.obj_dir.empty()) run.runner.NeedDirectory(run, DROPSLASH(run.obj_dir));
  if (!IsEmpty(run.project.cOutPath)) run.runner.NeedDirectory(run, run.project.cOutPath);
}

bool CheckExtensions(Context& ctx, const WdProject& project) {
  for (const FileEntry& entry : project.aFiles) {
    if (!IsSourceExtension(Lower(FileExtension(entry.path)), *project.oComp)) {
      MSGSTOP(ctx, "Wrong source file extention", FileNameExt(entry.path));
      return false;
    }
  }
  return true;
}

const char* YesNo(bool value) { return value ? "Yes" : "No"; }

void ShowSummary(BuildRun& run) {
  const WdProject& p = run.project;
  run.Progress(std::string("Harbour: ") + YesNo(p.lHarbour) + " Guilib: " + YesNo(p.lGuiLib) +
               " BuildRes: " + YesNo(p.lBuildRes) + " GuiFlags: " + YesNo(p.lGuiLinkFlag) +
               " Mt mode:" + YesNo(p.lMt));
}

// The one place where a project's failure becomes the run's. A link that
// ran has shown its own result line; "Error..." takes the place of a link
// that a failed phase left out.
void EndPhases(BuildRun& run) {
  if (!run.failed) return;
  if (!run.link_reached) run.Progress("Error...", kProgressResult);
  run.ctx.failed = true;
}

// The phases hand their steps to the runner in build order; a step after a
// failed one is dropped, the link included.
void RunPhases(BuildRun& run) {
  HarbourPhase(run);
  CPhase(run);
  ManifestPhase(run);
  ResourcePhase(run);
  LinkPhase(run);
  run.runner.Wait(run);
  EndPhases(run);
}

// A sub-project that failed leaves no output from an earlier build, which
// its parent would link as if it were this build's.
void RemoveOutputOfFailedSub(BuildRun& run, bool lSub) {
  if (lSub && run.failed) os::RemoveFile(OutputFile(run.ctx, run.project));
}

void Finish(BuildRun& run, bool lSub) {
  // The end of the project's use of its log, with or without make mode.
  run.make->Save();
  if (!lSub && !run.saved_env.empty()) RestoreEnvironment(run.saved_env);
  run.runner.EndProject(run, lSub);
  for (const std::string& file : run.erase) os::RemoveFile(file);
}

void BuildTree(Context& ctx, WdProject& project, StepRunner& runner, MakeState& make,
               bool lClean, bool lSub) {
  if (!project.oComp) {
    MSGSTOP(ctx, "C compiler not found", "Error");
    return;
  }
  if (!lSub && !lClean && !CheckTargets(ctx, project)) return;
  BuildRun run(ctx, project, runner);
  run.make = &make;
  if (IsPlainC(ctx, project)) project.lGuiLib = false;
  ApplyGtLibFlags(project);
  if (!lSub && !lClean) CheckTools(ctx, project);
  if (!lSub) SetCompilerEnvironment(run);
  for (const std::unique_ptr<WdProject>& sub : project.aProjects) {
    BuildTree(ctx, *sub, runner, make, lClean, true);
  }
  if (project.aFiles.empty()) return;
  run.obj_dir = ObjectDirectory(ctx, project);
  if (lClean) {
    Clean(run);
    return;
  }
  MakeOutputDirectory(ctx, project);
  if (!CheckExtensions(ctx, project)) return;
  NeedDirectories(run);
  run.comp_dir = ENVVARSTRAN(ctx, project.oComp->cPath);
  run.hrb_lib_dir = ENVVARSTRAN(ctx, project.oComp->cPathHrbLib);
  ShowSummary(run);
  RunPhases(run);
  RemoveOutputOfFailedSub(run, lSub);
  Finish(run, lSub);
}

}  // namespace

// A parallel build does without the progress pauses.
std::unique_ptr<StepRunner> MakeStepRunner(Context& ctx) {
  if (ctx.settings.lCompDb) return std::make_unique<CompDbWriter>();
  if (ctx.settings.lCreateScr) return std::make_unique<ScriptWriter>();
  const int jobs = ctx.settings.nJobs;
  if (jobs == 0) return std::make_unique<SerialRunner>();
  ctx.lPauses = false;
  const ParallelLimits limits{jobs, std::min(jobs, os::ProcessorCount())};
  return std::make_unique<ParallelRunner>(
      ctx.console, limits, [](const Step& step) { return RunTool(step.command); });
}

void BuildProject(Context& ctx, WdProject& project, StepRunner& runner, bool lClean,
                  bool lSub) {
  // Make mode's knowledge of headers and commands serves the sub-projects
  // too, so that each header is read once.
  MakeState make(ENVVARSTRAN(ctx, ctx.settings.cHrbIncPath), ctx.platform().lUnix,
                 !ctx.settings.lCreateScr && !ctx.settings.lCompDb);
  make.SetNotice([&ctx](std::string_view text) {
    ctx.console.Write(std::string(text) + ctx.platform().cLineEnd);
  });
  BuildTree(ctx, project, runner, make, lClean, lSub);
}

void Build(Context& ctx, WdProject& project, bool lClean, bool lSub) {
  BuildProject(ctx, project, *MakeStepRunner(ctx), lClean, lSub);
}

}  // namespace tolvex
