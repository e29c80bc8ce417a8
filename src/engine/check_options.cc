/*
 * Probes each configured tool directory for one file it has to hold and reports the first that
 * fails. CHECKOPTIONS starts with the checks that need only the settings, then goes on to those
 * that need the compiler's row. Every probe goes through HoldsFile, and the message is written
 * only on a failure.
 */
#include "engine/check_options.h"

#include "config/context.h"
#include "os/os.h"
#include "project/project.h"
#include "project/variables.h"
#include "toolchain/compiler.h"
#include "util/strings.h"

namespace tolvex {

namespace {

// True when the directory is given and holds the file; `expand` expands
// environment references in the directory first.
bool HoldsFile(Context& ctx, const std::string& dir, const std::string& file, bool expand) {
  // An empty directory fails at once; joined with the separator it would name a file in the root,
  // such as /harbour.
  if (IsEmpty(dir)) return false;
  const std::string where = expand ? ENVVARSTRAN(ctx, dir) : dir;
  return os::FileExists(where + ctx.platform().cSep + file);
}

int Fail(std::string& message, std::string text, int result) {
  message = std::move(text);
  return result;
}

int CheckHarbourAndGuiInclude(Context& ctx, std::string& message, bool harbour) {
  const Settings& s = ctx.settings;
  if (harbour && !HoldsFile(ctx, s.cHrbBinPath, "harbour" + s.cExeExt(), true)) {
    return Fail(message, "Empty or wrong harbour executables path", kCheckHarbour);
  }
  if (harbour && !HoldsFile(ctx, s.cHrbIncPath, "hbsetup.ch", true)) {
    return Fail(message, "Empty or wrong harbour include path", kCheckHarbour);
  }
  // Asked even when `harbour` is false. No environment reference is expanded here, so one in this
  // path is looked up literally.
  if (s.cGuiId == "wendix" && !HoldsFile(ctx, s.cGuiIncPath, "wendix.ch", false)) {
    return Fail(message, "Empty or wrong wendix include path", kCheckGuiLib);
  }
  return kCheckOk;
}

int CheckCompiler(Context& ctx, const WdProject& project, const CompilerRow& row,
                  std::string& message, bool harbour) {
  const Settings& s = ctx.settings;
  const HCompiler& comp = *project.oComp;
  const std::string gui_lib_file = Column(row, kColGuiLibFile);
  // Either place will do: with the path /w and the compiler id gcc, /w is tried first and then
  // /w/gcc.
  if (!project.lLib && s.cGuiId == "wendix" &&
      !HoldsFile(ctx, s.cGuiLibPath, gui_lib_file, false) &&
      !HoldsFile(ctx, s.cGuiLibPath, comp.id + ctx.platform().cSep + gui_lib_file, false)) {
    return Fail(message, "Empty or wrong wendix libraries path", kCheckGuiLib);
  }
  // Unlike the library checks around it, this one applies when lLib is set too.
  if (!HoldsFile(ctx, comp.cPath, CompilerExecutable(comp, row, ctx.platform()), true)) {
    return Fail(message, "Empty or wrong " + comp.id + " path", kCheckCompiler);
  }
  if (harbour && !project.lLib &&
      !HoldsFile(ctx, comp.cPathHrbLib, Column(row, kColVmLibFile), true)) {
    return Fail(message, "Empty or wrong " + comp.id + " harbour libraries path", kCheckHarbour);
  }
  return kCheckOk;
}

}  // namespace

int CHECKOPTIONS(Context& ctx, const WdProject& project, std::string& message,
                 bool harbour) {
  int result = CheckHarbourAndGuiInclude(ctx, message, harbour);
  if (result != kCheckOk) return result;
  const CompilerRow* row = ToolRow(*project.oComp);
  // The row supplies the file names to look for, so without one the check ends here with success.
  if (!row) return kCheckOk;
  return CheckCompiler(ctx, project, *row, message, harbour);
}

}  // namespace tolvex
