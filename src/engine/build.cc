// The course of one build: the checks, the compiler's environment, the
// sub-projects, the directories, then the project's plan handed to the
// builder (or written into the compilation database, or cleaned), and on
// every exit the same ending.
#include "engine/build.h"

#include <algorithm>
#include <memory>

#include "config/context.h"
#include "engine/check_options.h"
#include "engine/command_runner.h"
#include "engine/compdb_writer.h"
#include "engine/compiler_environment.h"
#include "engine/disk.h"
#include "engine/freshness.h"
#include "engine/output_file.h"
#include "engine/plan.h"
#include "engine/target_check.h"
#include "os/os.h"
#include "process/environment_variables.h"
#include "process/messages.h"
#include "project/project.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

namespace {

// What the projects of one run share.
struct Session {
  Context& ctx;
  CommandRunner& runner;
  Disk& disk;
  Freshness& freshness;
  Builder& builder;
  std::vector<CompileCommand> compdb;  // -compdb: every project's compiles so far

  RunMode mode() const { return ctx.settings.mode; }
};

// Every exit of a project's build ends the same way: make mode's logs are
// saved and their locks given up, the main project's compiler environment
// is restored, and the erase list is erased.
class ProjectEnding {
 public:
  explicit ProjectEnding(Session& session) : session_(session) {}
  ~ProjectEnding() {
    session_.freshness.Save();
    RestoreEnvironment(saved_env);
    for (const std::string& file : erase) session_.disk.RemoveFile(file);
  }
  ProjectEnding(const ProjectEnding&) = delete;
  ProjectEnding& operator=(const ProjectEnding&) = delete;

  EnvPairs saved_env;
  std::vector<std::string> erase;

 private:
  Session& session_;
};

// A console that shows nothing, and the run seen through it: -clean plans
// the project only for the names of what a build makes, and says nothing
// of the commands' environment references.
class SilentConsole : public Console {
 public:
  void Write(std::string_view) override {}
  void Pause() override {}
};
struct SilentConsoleHolder {
  SilentConsole silent;
};
class QuietRun : private SilentConsoleHolder, public RunState {
 public:
  explicit QuietRun(Context& ctx) : RunState(silent), ctx_(ctx) {}
  const Platform& platform() const override { return ctx_.platform(); }
  bool quiet() const override { return true; }
  std::string& script_text() override { return ctx_.script_text(); }
  std::vector<std::string>& script_variables() override { return ctx_.script_variables(); }

 private:
  Context& ctx_;
};

// A GUI library problem does not matter to a build without the library.
// The build goes on after the message.
void CheckTools(Context& ctx, const WdProject& project, const ProjectFlags& flags) {
  std::string message;
  const bool plain_c = ctx.settings.lPlainC && !project.lHarbour;
  const int result = CHECKOPTIONS(ctx, project, message, !plain_c);
  if (result == kCheckOk || (result == kCheckGuiLib && !flags.lGuiLib)) return;
  MSGSTOP(ctx, message + ctx.platform().cLineEnd + "Check your tolvex.ini", "Wrong options");
}

void MakeDirectory(const std::string& dir) {
  if (!IsEmpty(dir) && !os::IsDirectory(dir)) os::MakeDirectories(dir);
}

bool CheckExtensions(Context& ctx, const WdProject& project) {
  for (const FileEntry& entry : project.aFiles) {
    if (!IsSourceFile(entry.path, *project.oComp)) {
      MSGSTOP(ctx, "Wrong source file extention", FileNameExt(entry.path));
      return false;
    }
  }
  return true;
}

const char* YesNo(bool value) { return value ? "Yes" : "No"; }

void ShowSummary(Context& ctx, const WdProject& project, const ProjectFlags& flags) {
  SHOWPROGRESS(ctx,
               std::string("Harbour: ") + YesNo(project.lHarbour) + " Guilib: " +
                   YesNo(flags.lGuiLib) + " BuildRes: " + YesNo(flags.lBuildRes) +
                   " GuiFlags: " + YesNo(flags.lGuiLinkFlag) + " Mt mode:" + YesNo(project.lMt),
               kProgressLine, {});
}

CommandStyle StyleOf(RunMode mode) {
  if (mode == RunMode::kCreateScript) return CommandStyle::kScript;
  if (mode == RunMode::kCompDb) return CommandStyle::kCompDb;
  return CommandStyle::kRunner;
}

// What a build of the plan makes goes, make mode's log with it, and for
// each entry the generated C file and the object named after it, as -clean
// has always removed them; a listed source stays, whatever its name. A
// build running in the object directory is waited for first, as another
// build would wait. The lock file goes only while held, where a run waiting
// on it notices (POSIX); elsewhere it stays, since that run would lock a
// file no later run sees, and two would build at once.
void Clean(Session& s, const WdProject& project, const ProjectPlan& plan) {
  s.freshness.HoldForClean(plan.obj_dir + kCommandLogName);
  auto remove = [&](const std::string& file) {
    if (!IsListedSource(s.ctx, project, file)) s.disk.RemoveFile(file);
  };
  const std::string& obj_ext = project.oComp->cObjExt;
  for (const FileEntry& entry : project.aFiles) {
    const std::string name = FileName(entry.path);
    const std::string ext = Lower(FileExtension(entry.path));
    if (ext == ".prg") remove(plan.obj_dir + name + ".c");
    if (ext != obj_ext) remove(plan.obj_dir + name + obj_ext);
  }
  for (const Step& step : plan.steps) {
    for (const std::string& file : step.outputs) remove(file);
    for (const std::string& file : step.temporary) remove(file);
    for (const std::string& file : step.erase_when_reached) remove(file);
    if (step.long_form) remove(step.long_form->file);
    // Harbour's list is always <name>.d, which may be the user's: a build
    // has removed its own once read. gcc's has a name of Tolvex's own.
    if (step.read_list_format == ReadListFormat::kMake) remove(step.read_list_file);
  }
  remove(plan.obj_dir + kCommandLogName);
  s.freshness.RemoveHeldLockFile(plan.obj_dir + kCommandLogName);
  MSGINFO(s.ctx, "Cleaned");
}

// A sub-project that failed leaves no output from an earlier build, which
// its parent would link as if it were this build's.
void RemoveOutputOfFailed(Session& s, const WdProject& sub) {
  if (sub.oComp && !sub.aFiles.empty()) s.disk.RemoveFile(OutputFile(s.ctx, sub));
}

Outcome BuildTree(Session& s, const WdProject& project, bool lSub) {
  Context& ctx = s.ctx;
  const bool clean = s.mode() == RunMode::kClean;
  if (!project.oComp) {
    MSGSTOP(ctx, "C compiler not found", "Error");
    return Outcome::kCheckFailed;
  }
  if (!lSub && !clean && !CheckTargets(ctx, project)) return Outcome::kCheckFailed;
  const ProjectFlags flags = DeriveFlags(ctx, project);
  if (!lSub && !clean) CheckTools(ctx, project, flags);
  ProjectEnding ending(s);
  if (!lSub) ending.saved_env = SetCompilerEnvironment(ctx, *project.oComp, s.runner, s.freshness);
  Outcome outcome = Outcome::kSucceeded;
  for (const std::unique_ptr<WdProject>& sub : project.aProjects) {
    const Outcome sub_outcome = BuildTree(s, *sub, true);
    if (sub_outcome == Outcome::kInterrupted) return sub_outcome;
    if (sub_outcome != Outcome::kSucceeded && !clean) RemoveOutputOfFailed(s, *sub);
    outcome = Worse(outcome, sub_outcome);
  }
  if (project.aFiles.empty()) return outcome;
  const std::string obj_dir = ObjectDirectoryName(ctx, project);
  if (!obj_dir.empty()) MakeDirectory(DROPSLASH(obj_dir));
  if (clean) {
    QuietRun quiet(ctx);
    Clean(s, project,
          PlanProject(ctx, quiet, project, CommandStyle::kRunner,
                      ExpandToolDirectories(quiet, project)));
    return outcome;
  }
  MakeDirectory(OutputDirectoryName(ctx, project));
  if (!CheckExtensions(ctx, project)) return Worse(outcome, Outcome::kCheckFailed);
  const ToolDirectories tools = ExpandToolDirectories(ctx, project);
  ShowSummary(ctx, project, flags);
  ProjectPlan plan = PlanProject(ctx, ctx, project, StyleOf(s.mode()), tools);
  if (s.mode() == RunMode::kCompDb) {
    AddCompileCommands(plan, ctx.platform(), s.compdb);
    return Worse(outcome, WriteCompDb(ctx, s.compdb) ? Outcome::kSucceeded : Outcome::kWriteFailed);
  }
  for (const std::string& dir : plan.directories) s.runner.NeedDirectory(dir);
  Outcome built = s.builder.Build(std::move(plan.steps), ending.erase);
  if (built == Outcome::kInterrupted) return built;
  if (!s.runner.EndProject()) built = Worse(built, Outcome::kWriteFailed);
  return Worse(outcome, built);
}

}  // namespace

Outcome BuildWith(Context& ctx, const WdProject& project, CommandRunner& runner,
                  const BuildOptions& options, Disk& disk) {
  // Make mode's knowledge of headers and commands serves the sub-projects
  // too, so that each header is read once. A build script or a database
  // runs no tool, so it can tell the log nothing.
  const RunMode mode = ctx.settings.mode;
  Freshness::Options freshness_options;
  freshness_options.harbour_include = ENVVARSTRAN(ctx, ctx.settings.cHrbIncPath);
  freshness_options.unix_rules = ctx.platform().lUnix;
  freshness_options.runs_tools = mode == RunMode::kBuild || mode == RunMode::kClean;
  freshness_options.explain = options.explain;
  Freshness freshness(disk, std::move(freshness_options));
  freshness.SetNotice([&ctx](std::string_view text) {
    ctx.console.Write(std::string(text) + ctx.platform().cLineEnd);
  });
  Builder builder(ctx, runner, freshness, disk, options);
  Session session{ctx, runner, disk, freshness, builder, {}};
  return BuildTree(session, project, false);
}

Outcome Build(Context& ctx, const WdProject& project) {
  RealDisk disk;
  BuildOptions options;
  if (ctx.settings.mode == RunMode::kCreateScript) {
    ScriptRunner script(ctx);
    return BuildWith(ctx, project, script, options, disk);
  }
  const int jobs = ctx.settings.nJobs;
  options.jobs = std::max(jobs, 1);
  options.show_status = jobs > 0;
  options.explain = ctx.settings.lExplain;
  RealCommandRunner runner({options.jobs, std::min(options.jobs, os::ProcessorCount())});
  return BuildWith(ctx, project, runner, options, disk);
}

}  // namespace tolvex
