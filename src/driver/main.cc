#include "driver/main.h"

#include <algorithm>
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

// The mode of the run, from the options that choose one: -clean over
// -compdb (the database needs the names the build uses, not a script's
// references) over -creatscr. A parallel build does without the progress
// pauses.
void DecideMode(Context& ctx, const CommandLine& cl) {
  Settings& s = ctx.settings;
  s.mode = cl.clean      ? RunMode::kClean
           : cl.compdb   ? RunMode::kCompDb
           : cl.creatscr ? RunMode::kCreateScript
                         : RunMode::kBuild;
  ctx.lPauses = !(s.mode == RunMode::kBuild && s.nJobs > 0);
}

// Creates the main project from a project file or from the files and
// options, and builds it. False when the run failed.
bool BuildMainProject(Context& ctx, CommandLine& cl) {
  const FileEntry* project_file = ChooseProjectFile(cl);
  if (cl.open && project_file != nullptr && cl.project.files.size() == 1) return true;
  // Open takes a text with a line feed for the project's own lines, so such
  // a name (which a directory listing may give) would run as project lines.
  if (project_file != nullptr && project_file->path.find('\n') != std::string::npos) {
    MSGSTOP(ctx, project_file->path, "Wrong command line option");
    return false;
  }
  std::unique_ptr<WdProject> project =
      project_file != nullptr
          ? WdProject::Open(ctx, ProjectSource(std::string(project_file->path)),
                            cl.project.compiler, cl.keywords, cl.project.files, nullptr)
          : WdProject::New(ctx, cl.project);
  if (project == nullptr) return false;  // after its message
  if (cl.mt) project->lMt = true;
  if (cl.inc) SetMakeMode(*project);
  const Outcome outcome = Build(ctx, *project);
  // The projects' builds have ended as they do on every exit; the program
  // now ends as the signal would have ended it.
  if (outcome == Outcome::kInterrupted) os::ExitInterrupted();
  return outcome == Outcome::kSucceeded;
}

// "--help", "-h", "-?" or "--version" among the command line's own
// arguments: the text it asks for, printed before anything is read or
// written. Those words are unknown options otherwise, and no file name.
bool AnswerHelp(Context& ctx, const CommandLine& cl) {
  for (std::size_t i = 0; i < cl.arguments.size(); ++i) {
    if (FromEnvironment(cl, i)) continue;
    const std::string& arg = cl.arguments[i];
    if (arg == "--version") {
      ctx.console.Write(VersionText(ctx.settings));
      return true;
    }
    if (arg == "--help" || arg == "-h" || arg == "-?") {
      ctx.console.Write(HelpText(ctx.settings));
      return true;
    }
  }
  return false;
}

bool Run(Context& ctx, CommandLine& cl) {
  if (AnswerHelp(ctx, cl)) return true;
  if (!ExpandArguments(ctx, cl)) return false;
  if (!READINI(ctx, cl.iniName)) return false;
  if (!ApplyOptions(ctx, cl) || !CollectFiles(ctx, cl)) return false;
  DecideMode(ctx, cl);
  if (cl.project.files.empty()) {
    ctx.console.Write(UsageText(ctx.settings));
    return true;
  }
  if (cl.guilib != nullptr) ActivateGuilib(ctx, *cl.guilib, /*at_load=*/false);
  return BuildMainProject(ctx, cl);
}

}  // namespace

// The one place where the run's outcome becomes its exit status.
int MAIN(Context& ctx, std::vector<std::string> arguments, std::size_t environment_words) {
  ctx.settings.mode = RunMode::kBuild;
  CommandLine cl;
  cl.arguments = std::move(arguments);
  cl.from_environment.assign(std::min(environment_words, cl.arguments.size()), true);
  return Run(ctx, cl) ? 0 : 1;
}

}  // namespace tolvex
