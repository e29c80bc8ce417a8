/*
 * Turns a project's sources into object files in two passes over the same file list. The first
 * runs Harbour on each .prg that needs it and rewrites the entry to name the generated .c file, so
 * the second pass compiles it like a handwritten one. The second collects the objects in the run,
 * in list order. Both passes share the make-mode time check and one step runner, which either
 * executes a command or adds it to the script.
 */
#include "build/compile_phases.h"

#include "build/build_run.h"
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

// Make mode: the target is not older than its source (equal times count).
bool IsUpToDate(const WdProject& project, const std::string& source, const std::string& target) {
  if (!project.lMake || !os::FileExists(target)) return false;
  std::optional<os::TimeMs> target_time = os::LastWriteTime(target);
  std::optional<os::TimeMs> source_time = os::LastWriteTime(source);
  // A time that cannot be read counts as out of date, so the file is built again.
  return target_time && source_time && *target_time >= *source_time;
}

std::string SpaceAndFlags(const std::optional<std::string>& flags) {
  return flags && !IsEmpty(*flags) ? " " + *flags : std::string();
}

std::string HarbourPrefix(BuildRun& run) {
  const Settings& s = run.ctx.settings;
  const WdProject& project = run.project;
  std::string prefix = ENVVARSTRAN(run.ctx, s.cHrbBinPath) + s.platform.cSep + "harbour " +
                       s.cHrbDefFlags + " -i" + ENVVARSTRAN(run.ctx, s.cHrbIncPath);
  if (project.lGuiLib) prefix += " -i" + s.cGuiIncPath;
  if (!IsEmpty(project.cFlagsPrg)) prefix += " " + project.cFlagsPrg;
  if (!run.obj_dir.empty()) prefix += " -o" + run.Word(run.obj_dir);
  return prefix;
}

// The compile template with the include and compiler directories filled.
std::string CompileTemplate(BuildRun& run) {
  const Settings& s = run.ctx.settings;
  const WdProject& project = run.project;
  // The template's placeholder still needs a directory when Harbour's headers are not wanted, so
  // the current one fills it.
  std::string harbour_inc =
      project.lLib || project.lHarbour ? ENVVARSTRAN(run.ctx, s.cHrbIncPath) : ".";
  std::string gui_inc = project.lGuiLib && project.lHarbour ? s.cGuiIncPath : ".";
  // {obj}, {src} and {f} stay in the text for CPhase to fill for each file.
  return FillTemplate(run.comp.cCmdComp, {{"{hi}", DirectoryWord(harbour_inc)},
                                          {"{gi}", DirectoryWord(gui_inc)},
                                          {"{path}", run.comp_dir}});
}

// Joins flags from general to specific: compiler "-c", project "-O2" and file "-g" give "-c -O2
// -g". A cDefFlagsC that is set replaces the compiler's own flags, even when it is empty.
std::string CompileFlags(const BuildRun& run, const FileEntry& entry) {
  const WdProject& project = run.project;
  std::string flags = project.cDefFlagsC ? *project.cDefFlagsC : run.comp.cFlags;
  if (!IsEmpty(project.cFlagsC)) flags += " " + project.cFlagsC;
  return flags + SpaceAndFlags(entry.flags);
}

// Runs one compile command, or adds it to the script; false when the phase
// must stop (the tool did not start, or its output reports an error).
bool RunCompileStep(BuildRun& run, const std::string& command, const std::string& source,
                    const char* not_started, bool (*has_error)(const std::string&)) {
  if (run.ScriptMode()) {
    CREATESCR(run.ctx, command);
    return true;
  }
  std::optional<std::string> output = run.RunShown(command, FileNameExt(source));
  if (!output) run.Progress(not_started);
  // No output value means the tool did not start, which fails the phase whatever `has_error` would
  // say.
  if (!output || has_error(*output)) {
    run.failed = true;
    return false;
  }
  return true;
}

bool HarbourReportsError(const std::string& output) {
  return output.find("Error") != std::string::npos;
}

bool CompilerReportsError(const std::string& output) { return HASERROR(output); }
// Used when lExitOnErr is off: errors in the compiler's output then do not stop the phase, and the
// remaining files are still compiled.
bool NeverAnError(const std::string&) { return false; }

}  // namespace

void HarbourPhase(BuildRun& run) {
  WdProject& project = run.project;
  const std::string prefix = HarbourPrefix(run);
  for (FileEntry& entry : project.aFiles) {
    const std::string source = PS(entry.path, run.ctx.platform());
    if (Lower(FileExtension(source)) != ".prg") continue;
    const std::string target = run.obj_dir + FileName(source) + ".c";
    if (!IsUpToDate(project, source, target)) {
      const std::string command = prefix + SpaceAndFlags(entry.flags) + " " + run.Word(source);
      if (!RunCompileStep(run, command, source, "Error: the Harbour compiler didn't start",
                          HarbourReportsError)) {
        return;
      }
    }
    // Done for an up-to-date target as well, since CPhase finds the generated file only through
    // this entry. With obj_dir "obj/gcc/", a.prg becomes obj/gcc/a.c.
    entry.path = target;
    // These flags were meant for Harbour; left in place, CompileFlags would pass them to the C
    // compiler.
    entry.flags.reset();
    // Make mode keeps the file, because the next build compares its time with the source.
    if (!project.lMake) run.erase.push_back(target);
  }
}

void CPhase(BuildRun& run) {
  const WdProject& project = run.project;
  const std::string& obj_ext = run.comp.cObjExt;
  const std::string prepared = CompileTemplate(run);
  for (const FileEntry& entry : project.aFiles) {
    const std::string source = PS(entry.path, run.ctx.platform());
    const std::string ext = Lower(FileExtension(source));
    if (ext == obj_ext) {
      run.objects.push_back(source);  // a ready object file: linked, never deleted
      continue;
    }
    if (ext != ".c" && ext != ".cpp") continue;
    const std::string target = run.obj_dir + FileName(source) + obj_ext;
    // A script gets the compile command even when the object is current.
    if (run.ScriptMode() || !IsUpToDate(project, source, target)) {
      const std::string command = FillTemplate(
          prepared, {{"{obj}", run.Word(target)},
                     {"{src}", run.Word(source)},
                     {"{f}", CompileFlags(run, entry)}});
      if (!RunCompileStep(run, command, source, "Error: the compiler didn't start",
                          project.lExitOnErr ? CompilerReportsError : NeverAnError)) {
        return;
      }
    }
    // Reached for skipped compiles too, so the link still receives objects that were already up to
    // date.
    run.objects.push_back(target);
    if (!project.lMake) run.erase.push_back(target);
  }
}

}  // namespace tolvex
