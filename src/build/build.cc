// The course of one build: flags from the GT library, the tool check, the
// compiler's environment, sub-projects, directories, clean mode, the
// phases, and the ending that restores, writes and erases.
#include "build/build_run.h"
#include "build/check_options.h"
#include "build/compile_phases.h"
#include "build/compiler_environment.h"
#include "build/link_phases.h"
#include "build/output_file.h"
#include "config/context.h"
#include "os/os.h"
#include "process/messages.h"
#include "process/script.h"
#include "project/project.h"
#include "project/variables.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

namespace {

constexpr const char kGuiGtLibs[] = "gttrm;gtwvt;gtxwc;gtwvg;gtwvw;gtwdx";

// Turns the GT library into flags that later steps read. For "gtwvt" it clears lBuildRes and
// lGuiLib, adds -d__GTWVT__ to the Harbour flags and sets lGuiLinkFlag; "gtwdx" differs in leaving
// lGuiLib as it was. Without a GT library, lBuildRes follows lGuiLib.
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

// A GUI library problem does not matter to a build without the library.
void CheckTools(Context& ctx, const WdProject& project) {
  std::string message;
  const int result = CHECKOPTIONS(ctx, project, message);
  if (result == kCheckOk || (result == kCheckGuiLib && !project.lGuiLib)) return;
  MSGSTOP(ctx, message + ctx.platform().cLineEnd + "Check your tolvex.ini", "Wrong options");
  FPATHS();
}

// "<objpath>/<compiler id>/", created when missing; "" without an objpath.
std::string ObjectDirectory(const Context& ctx, const WdProject& project) {
  if (IsEmpty(project.cObjPath)) return "";
  // An objpath "obj" and compiler id "gcc" give obj/gcc where the separator is a slash, so
  // compilers with different ids do not overwrite each other's objects.
  const std::string dir = PS(project.cObjPath, ctx.platform()) + ctx.platform().cSep +
                          project.oComp->id;
  if (!os::IsDirectory(dir)) os::MakeDirectories(dir);
  return dir + ctx.platform().cSep;
}

void Clean(BuildRun& run) {
  const std::string& obj_ext = run.comp.cObjExt;
  for (const FileEntry& entry : run.project.aFiles) {
    const std::string name = FileName(entry.path);
    const std::string ext = Lower(FileExtension(entry.path));
    if (ext == ".prg") os::RemoveFile(run.obj_dir + name + ".c");
    if (ext != obj_ext) os::RemoveFile(run.obj_dir + name + obj_ext);
  }
  os::RemoveFile(OutputFile(run.ctx, run.project));
  MSGINFO(run.ctx, "Cleaned");
}

void MakeOutputDirectory(const Context& ctx, WdProject& project) {
  project.cOutPath = PS(project.cOutPath, ctx.platform());
  if (!IsEmpty(project.cOutPath) && !os::IsDirectory(project.cOutPath)) {
    os::MakeDirectories(project.cOutPath);
  }
}

// Expects `ext` in lower case with its dot.
bool IsSourceExtension(const std::string& ext, const HCompiler& comp) {
  return ext == ".prg" || ext == ".c" || ext == ".cpp" || ext == ".rc" || ext == comp.cObjExt;
}

// Stops at the first unknown extension, before this project compiles anything; its sub-projects
// have had their turn by then.
bool CheckExtensions(Context& ctx, const WdProject& project) {
  for (const FileEntry& entry : project.aFiles) {
    if (!IsSourceExtension(Lower(FileExtension(entry.path)), *project.oComp)) {
      MSGSTOP(ctx, "Wrong source file extention", FileNameExt(entry.path));
      ctx.failed = true;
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

// The order matters: HarbourPhase turns .prg entries into .c entries, then CPhase compiles those
// and collects the objects. A failure before the link skips the phases after it and is passed on
// to ctx.
void RunPhases(BuildRun& run) {
  HarbourPhase(run);
  if (!run.failed) CPhase(run);
  if (!run.failed) ManifestPhase(run);
  if (!run.failed) ResourcePhase(run);
  if (!run.failed) {
    LinkPhase(run);
  } else {
    run.Progress("Error...", kProgressResult);
    run.ctx.failed = true;
  }
}

// Runs after a failed phase too, so the files recorded for erasing go either way. A sub-project
// hands its log to its parent instead of showing it, and leaves restoring the environment to the
// top-level build.
std::string Finish(BuildRun& run, bool lSub) {
  if (!lSub && !run.saved_env.empty()) RestoreEnvironment(run.saved_env);
  if (run.ScriptMode()) {
    CREATESCR(run.ctx);
  } else if (!lSub) {
    SHOWRESULT(run.log);
  }
  for (const std::string& file : run.erase) os::RemoveFile(file);
  return lSub ? run.log : std::string();
}

}  // namespace

std::string WdProject::Build(Context& ctx, bool lClean, bool lSub) {
  if (!oComp) {
    MSGSTOP(ctx, "C compiler not found", "Error");
    ctx.failed = true;
    return "";
  }
  BuildRun run(ctx, *this);
  ApplyGtLibFlags(*this);
  if (!lSub && !lClean) CheckTools(ctx, *this);
  if (!lSub) SetCompilerEnvironment(run);
  // Sub-projects run first, in the environment set by the top-level build, and their logs precede
  // this project's own output.
  for (const std::unique_ptr<WdProject>& sub : aProjects) run.log += sub->Build(ctx, lClean, true);
  if (aFiles.empty()) {
    if (!run.log.empty()) SHOWRESULT(run.log);
    return "";
  }
  run.obj_dir = ObjectDirectory(ctx, *this);
  // Cleaning needs the object directory but neither the output directory nor the extension check,
  // so it ends here.
  if (lClean) {
    Clean(run);
    return "";
  }
  MakeOutputDirectory(ctx, *this);
  if (!CheckExtensions(ctx, *this)) return "";
  // Must be filled before RunPhases: CompileTemplate puts comp_dir into the compile commands.
  run.comp_dir = ENVVARSTRAN(ctx, oComp->cPath);
  run.hrb_lib_dir = ENVVARSTRAN(ctx, oComp->cPathHrbLib);
  ShowSummary(run);
  RunPhases(run);
  return Finish(run, lSub);
}

}  // namespace tolvex
