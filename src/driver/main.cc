#include "driver/main.h"

#include <memory>

#include "config/activate_guilib.h"
#include "config/context.h"
#include "config/read_ini.h"
#include "driver/command_line.h"
#include "engine/build.h"
#include "os/os.h"
#include "process/messages.h"
#include "project/project.h"
#include "toolchain/guilib.h"
#include "util/paths.h"

namespace tolvex {

namespace {

// The first project file named; else a file ".wdprj" beside the first
// entry, which then joins the list. nullptr when there is none.
const FileEntry* ChooseProjectFile(CommandLine& cl) {
  for (const FileEntry& entry : cl.project.files) {
    if (IsProjectFileName(entry.path)) return &entry;
  }
  std::string beside = FileDirectory(cl.project.files.front().path) + ".wdprj";
  if (!os::FileExists(beside)) return nullptr;
  cl.project.files.push_back({std::move(beside), std::nullopt});
  return &cl.project.files.back();
}

void SetMakeMode(WdProject& project) {
  project.lMake = true;
  for (const std::unique_ptr<WdProject>& sub : project.aProjects) SetMakeMode(*sub);
}

// Creates the main project from a project file or from the files and
// options, and builds it.
void BuildMainProject(Context& ctx, CommandLine& cl) {
  const FileEntry* project_file = ChooseProjectFile(cl);
  if (cl.open && project_file != nullptr && cl.project.files.size() == 1) return;
  // Open takes a text with a line feed for the project's own lines, so such
  // a name (which a directory listing may give) would run as project lines.
  if (project_file != nullptr && project_file->path.find('\n') != std::string::npos) {
    MSGSTOP(ctx, project_file->path, "Wrong command line option");
    return;
  }
  std::unique_ptr<WdProject> project =
      project_file != nullptr
          ? WdProject::Open(ctx, ProjectSource(std::string(project_file->path)),
                            cl.project.compiler, cl.keywords, cl.project.files, nullptr)
          : WdProject::New(ctx, cl.project);
  if (project == nullptr) return;  // its message has marked the run failed
  if (cl.mt) project->lMt = true;
  if (cl.inc) SetMakeMode(*project);
  ctx.settings.oPrj = project.get();
  Build(ctx, *project, cl.clean);
  ctx.settings.oPrj = nullptr;
}

void Run(Context& ctx, CommandLine& cl) {
  if (!ExpandArguments(ctx, cl)) return;
  READINI(ctx, cl.iniName);
  if (ctx.failed) return;
  if (!ApplyOptions(ctx, cl) || !CollectFiles(ctx, cl)) return;
  // The database needs the names the build uses, not a script's references.
  if (ctx.settings.lCompDb) ctx.settings.lCreateScr = false;
  if (cl.project.files.empty()) {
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
