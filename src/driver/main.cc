#include "driver/main.h"

#include <memory>

#include "config/context.h"
#include "config/read_ini.h"
#include "driver/command_line.h"
#include "os/os.h"
#include "project/project.h"
#include "toolchain/guilib.h"
#include "util/paths.h"

namespace tolvex {

namespace {

// The first project file named; else a file ".wdprj" beside the first
// entry, which then joins the list. nullptr when there is none.
const FileEntry* ChooseProjectFile(CommandLine& cl) {
  for (const FileEntry& entry : cl.files) {
    if (IsProjectFileName(entry.path)) return &entry;
  }
  std::string beside = FileDirectory(cl.files.front().path) + ".wdprj";
  if (!os::FileExists(beside)) return nullptr;
  cl.files.push_back({std::move(beside), std::nullopt});
  return &cl.files.back();
}

std::unique_ptr<WdProject> NewFromCommandLine(Context& ctx, CommandLine& cl) {
  ProjectOptions options;
  options.files = cl.files;
  options.compiler = cl.compiler;
  options.gtLib = cl.gtLib;
  options.libs = cl.libs;
  options.libsPath = cl.libsPath;
  options.prgFlags = cl.prgFlags;
  options.cFlags = cl.cFlags;
  options.outName = cl.outName;
  options.objPath = cl.objPath;
  options.lib = cl.lib;
  options.make = false;
  options.noGui = cl.noGui;
  return WdProject::New(ctx, std::move(options));
}

// Creates the main project from a project file or from the files and
// options, and builds it.
void BuildMainProject(Context& ctx, CommandLine& cl) {
  const FileEntry* project_file = ChooseProjectFile(cl);
  if (cl.open && project_file != nullptr && cl.files.size() == 1) return;
  std::unique_ptr<WdProject> project =
      project_file != nullptr
          ? WdProject::Open(ctx, ProjectSource(std::string(project_file->path)), cl.compiler,
                            cl.keywords, cl.files, nullptr)
          : NewFromCommandLine(ctx, cl);
  if (project == nullptr) {
    ctx.failed = true;  // the constructor has printed why
    return;
  }
  if (cl.mt) project->lMt = true;
  ctx.settings.oPrj = project.get();
  project->Build(ctx, cl.clean);
  ctx.settings.oPrj = nullptr;
}

void Run(Context& ctx, CommandLine& cl) {
  if (!ExpandArguments(ctx, cl)) return;
  READINI(ctx, cl.iniName);
  if (!ApplyOptions(ctx, cl) || !CollectFiles(ctx, cl)) return;
  if (cl.files.empty()) {
    ctx.console.Write(UsageText(ctx.settings));
    return;
  }
  if (cl.guilib != nullptr) ActivateGuilib(ctx, *cl.guilib, /*at_load=*/false);
  BuildMainProject(ctx, cl);
}

}  // namespace

int MAIN(Context& ctx, std::vector<std::string> arguments) {
  ctx.settings.lCreateScr = false;
  CommandLine cl;
  cl.arguments = std::move(arguments);
  Run(ctx, cl);
  return ctx.failed ? 1 : 0;
}

}  // namespace tolvex
