/*
 * Turns the command line's options into a WdProject. New settles the compiler first, so without
 * one it stops before a project exists; then it moves the file list in, copies the option values
 * and splits the output name. Fields that no option reaches keep the defaults of the class.
 */
#include "project/project.h"

#include "config/context.h"
#include "process/messages.h"
#include "toolchain/compiler.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

namespace {

std::string ValueOrEmpty(const std::optional<std::string>& value) {
  return value && !IsEmpty(*value) ? *value : std::string();
}

bool HasHarbourSource(const FileList& files) {
  for (const FileEntry& entry : files) {
    if (ExtensionIs(entry.path, ".prg")) return true;
  }
  return false;
}

// The output name splits into its last component and the directory before
// the separator that precedes it.
void SetOutput(WdProject& project, const std::string& out) {
  project.cOutName = FileNameExt(out);
  if (project.cOutName.size() < out.size()) {
    // "bin/app" gives the name "app" and keeps 7 - 3 - 1 = 3 characters, "bin", as the path; a
    // bare "app" leaves cOutPath empty.
    project.cOutPath = out.substr(0, out.size() - project.cOutName.size() - 1);
  }
}

}  // namespace

std::unique_ptr<WdProject> WdProject::New(Context& ctx, ProjectOptions options) {
  HCompiler* compiler = options.compiler ? options.compiler : ctx.compilers.FirstWithPath();
  if (!compiler) {
    MSGSTOP(ctx, "C compiler not found", "Error");
    return nullptr;
  }
  auto project = std::make_unique<WdProject>();
  project->aFiles = std::move(options.files);
  project->oComp = compiler;
  project->cGtLib = options.gtLib.value_or("");
  project->cLibsDop = ValueOrEmpty(options.libs);
  project->cLibsPath = ValueOrEmpty(options.libsPath);
  project->cFlagsPrg = ValueOrEmpty(options.prgFlags);
  project->cFlagsC = ValueOrEmpty(options.cFlags);
  if (options.outName && !IsEmpty(*options.outName)) SetOutput(*project, *options.outName);
  project->cObjPath = options.objPath.value_or("");
  project->lLib = options.lib;
  project->lMake = options.make;
  if (options.noGui) project->lGuiLib = false;
  // Asks the project's own list, because options.files was moved from above.
  project->lHarbour = HasHarbourSource(project->aFiles);
  return project;
}

}  // namespace tolvex
