/*
 * Joins the output directory and the file name into the path a build produces, with a program's
 * extension set by the system it runs on and the separator by the platform in the context.
 */
#include "engine/output_file.h"

#include "config/context.h"
#include "project/project.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

namespace {

// With neither a name nor a file the result is "", which also keeps front() off an empty list.
std::string BaseName(const WdProject& project) {
  if (!IsEmpty(project.cOutName)) return project.cOutName;
  if (project.aFiles.empty()) return "";
  const std::string& first = project.aFiles.front().path;
  return project.lLib ? FileName(first) : FileNameExt(first);
}

// A program gets the extension of the system it runs on.
const std::string& TargetExeExt(const Context& ctx, const WdProject& project) {
  return TargetPlatform(*project.oComp, ctx.platform()).cExeExt;
}

std::string OutputDirectory(const Context& ctx, const WdProject& project) {
  const std::string dir = OutputDirectoryName(ctx, project);
  if (!IsEmpty(dir)) return dir + ctx.platform().cSep;
  return project.lLib && ctx.platform().lUnix ? "./" : "";
}

}  // namespace

std::string OutputDirectoryName(const Context& ctx, const WdProject& project) {
  return PS(project.cOutPath, ctx.platform());
}

std::string OutputFile(const Context& ctx, const WdProject& project) {
  const std::string base = BaseName(project);
  // With the pattern "lib{l}.a", the base "m" gives "libm.a"; a library's cOutName goes in whole,
  // extension included.
  const std::string name = project.lLib ? ReplaceAll(project.oComp->cBinLib, "{l}", base)
                                        : ReplaceExtension(base, TargetExeExt(ctx, project));
  return OutputDirectory(ctx, project) + name;
}

}  // namespace tolvex
