#include "engine/compile_phases.h"

#include <memory>

#include "config/context.h"
#include "engine/planner.h"
#include "engine/read_list.h"
#include "os/os.h"
#include "process/messages.h"
#include "project/project.h"
#include "project/variables.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

namespace {

std::string SpaceAndFlags(const std::optional<std::string>& flags) {
  return flags && !IsEmpty(*flags) ? " " + *flags : std::string();
}

std::string HarbourPrefix(const Planner& run) {
  const Settings& s = run.ctx.settings;
  std::string prefix =
      run.PathWord(run.Expand(s.cHrbBinPath) + s.platform.cSep + "harbour") + " " +
      s.cHrbDefFlags;
  if (!IsEmpty(run.comp.cHrbTargetFlags)) prefix += " " + run.comp.cHrbTargetFlags;
  prefix += " -i" + run.PathWord(run.Expand(s.cHrbIncPath));
  if (run.flags().lGuiLib) prefix += " -i" + run.PathWord(s.cGuiIncPath);
  if (!IsEmpty(run.flags().cFlagsPrg)) prefix += " " + run.flags().cFlagsPrg;
  if (!run.obj_dir().empty()) prefix += " -o" + run.Word(run.obj_dir());
  return prefix;
}

// The compile template with the include and compiler directories filled.
std::string CompileTemplate(const Planner& run) {
  const Settings& s = run.ctx.settings;
  const WdProject& project = run.project;
  std::string harbour_inc =
      project.lLib || project.lHarbour ? run.Expand(s.cHrbIncPath) : ".";
  std::string gui_inc = run.flags().lGuiLib && project.lHarbour ? s.cGuiIncPath : ".";
  return run.Command(run.comp.cCmdComp, {{"{hi}", run.PathWord(DirectoryWord(harbour_inc))},
                                         {"{gi}", run.PathWord(DirectoryWord(gui_inc))},
                                         {"{path}", run.comp_dir}});
}

// The program put in front of every C compile command, and the blank after
// it; "" for none. -launcher= on the command line wins over the compiler's
// launcher key, and an empty one there switches the key off.
std::string LauncherPrefix(const Planner& run) {
  // A compilation database names the compiler itself, as its readers need.
  if (run.style == CommandStyle::kCompDb) return "";
  const std::optional<std::string>& given = run.ctx.settings.cLauncher;
  const std::string launcher = run.Expand(given ? *given : run.comp.cLauncher);
  return IsEmpty(launcher) ? std::string() : run.PathWord(launcher) + " ";
}

std::string CompileFlags(const Planner& run, const FileEntry& entry) {
  const WdProject& project = run.project;
  std::string flags = project.cDefFlagsC ? *project.cDefFlagsC : run.comp.cFlags;
  if (!IsEmpty(project.cFlagsC)) flags += " " + project.cFlagsC;
  return flags + SpaceAndFlags(entry.flags);
}

// Compiles `source` into `target`; make mode leaves it out when the target
// is up to date, its includes read with the given syntax. Without make mode
// the target is an intermediate file, erased at the end once made.
Step CompileStep(const Planner& run, StepKind kind, std::string command,
                 const std::string& source, const std::string& target,
                 IncludeSyntax includes) {
  Step step;
  step.kind = kind;
  step.title = FileNameExt(source);
  step.command = std::move(command);
  step.inputs = {source};
  step.outputs = {target};
  step.skip_when_current = run.project.lMake;
  // Without make mode too, so that a target a later make-mode build would
  // find loses its log entry while this build writes it.
  step.logged = true;
  if (run.project.lMake) step.includes = includes;
  step.target_is_intermediate = !run.project.lMake;
  return step;
}

// Make mode asks each compiler that can say for the files its step read,
// in a list the builder reads and removes once the step has ended. A build
// script and a compilation database get no list: they run nothing here.
bool AsksForReadList(const Planner& run) {
  return run.project.lMake && run.style == CommandStyle::kRunner;
}

// Harbour lists what it read with -gd, as <output directory>/<source>.d,
// and takes the switch from HARBOURCMD, so the command keeps its bytes:
// the user's HARBOURCMD with -gd after it (CLIPPERCMD's switches when
// HARBOURCMD is unset or empty, since Harbour then reads those; a blank
// one is Harbour's, with no switch in it).
void AskHarbourForList(Step& step) {
  std::string switches = os::GetEnv("HARBOURCMD");
  if (switches.empty()) switches = os::GetEnv("CLIPPERCMD");
  step.read_list_file = ReplaceExtension(step.outputs.front(), ".d");
  step.read_list_format = ReadListFormat::kHarbour;
  step.env.push_back({"HARBOURCMD", switches.empty() ? "-gd" : switches + " -gd"});
}

// gcc lists what it read, system headers too, into the file
// SUNPRO_DEPENDENCIES names, so the command keeps its bytes; that value
// ends at its first blank, so a name with one gets no list. Through a
// launcher, whose command differs anyway, the list is asked for on the
// command line (-MD): ccache compiles nothing while either variable is set,
// and restores the -MF file on a hit. Either way the tool gets neither of
// gcc's list variables from the user, which would add to the list or stop
// ccache.
void AskGccForList(Step& step, const Planner& run, bool launcher) {
  std::string list = GccReadListFile(step.outputs.front());
  if (!launcher && list.find(' ') != std::string::npos) return;
  step.env.reserve(2);
  step.env.push_back({"DEPENDENCIES_OUTPUT", std::nullopt});
  if (launcher) {
    step.command += " -MD -MF " + run.Word(list);
    step.env.push_back({"SUNPRO_DEPENDENCIES", std::nullopt});
  } else {
    step.env.push_back({"SUNPRO_DEPENDENCIES", list});
  }
  step.read_list_file = std::move(list);
  step.read_list_format = ReadListFormat::kMake;
}

// The include options of steps whose entries have these flags, made once
// for a run of entries with the same: the steps of a phase mostly have the
// same (their entries give no flags of their own).
class SharedOptions {
 public:
  template <typename Make>
  std::shared_ptr<const std::string> For(const std::string& flags, Make make) {
    if (!last_ || flags != last_flags_) {
      last_ = std::make_shared<const std::string>(make());
      last_flags_ = flags;
    }
    return last_;
  }

 private:
  std::string last_flags_;
  std::shared_ptr<const std::string> last_;
};

}  // namespace

void HarbourPhase(Planner& run) {
  const std::string prefix = HarbourPrefix(run);
  SharedOptions include_options;
  run.c_entries = run.project.aFiles;
  for (FileEntry& entry : run.c_entries) {
    const std::string source = PS(entry.path, run.ctx.platform());
    if (!ExtensionIs(source, ".prg")) continue;
    const std::string target = run.IntermediateFile(source, ".c");
    const std::string flags = SpaceAndFlags(entry.flags);
    const std::string command = prefix + flags + " " + run.Word(source);
    Step step = CompileStep(run, StepKind::kHarbour, command, source, target,
                            IncludeSyntax::kHarbour);
    if (run.project.lMake) {
      step.include_options = include_options.For(flags, [&] { return prefix + flags; });
    }
    if (AsksForReadList(run)) AskHarbourForList(step);
    run.Add(std::move(step));
    // The C phase compiles the generated file in the source's place.
    entry.path = target;
    entry.flags.reset();
  }
}

void CPhase(Planner& run) {
  const std::string& obj_ext = run.comp.cObjExt;
  const std::string launcher = LauncherPrefix(run);
  const std::string prepared = CompileTemplate(run);
  SharedOptions include_options;
  // The C phase's entries are the project's, by the same index.
  for (std::size_t i = 0; i < run.c_entries.size(); ++i) {
    const FileEntry& entry = run.c_entries[i];
    const std::string source = PS(entry.path, run.ctx.platform());
    const std::string_view ext = ExtensionPart(source);
    if (LowerIs(ext, obj_ext)) {
      run.objects.push_back(source);  // a ready object file: linked, never deleted
      run.object_sources.push_back(source);
      continue;
    }
    if (!LowerIs(ext, ".c") && !LowerIs(ext, ".cpp")) continue;
    const std::string target = run.IntermediateFile(source, obj_ext);
    const std::string flags = CompileFlags(run, entry);
    const std::string command = launcher + FillTemplate(
        prepared, {{"{obj}", run.Word(target)}, {"{src}", run.Word(source)}, {"{f}", flags}});
    Step step = CompileStep(run, StepKind::kCompile, command, source, target, IncludeSyntax::kC);
    if (run.project.lMake) {
      step.include_options = include_options.For(flags, [&] {
        return FillTemplate(prepared, {{"{obj}", ""}, {"{src}", ""}, {"{f}", flags}});
      });
    }
    step.stops_on_error = run.project.lExitOnErr;
    // The build script compiles every C file, whatever is up to date now.
    step.scripted_always = true;
    step.may_run_remotely = true;
    step.compiles_c = true;
    if (AsksForReadList(run) && TakesToolPrefix(run.comp.family)) {
      AskGccForList(step, run, !launcher.empty());
    }
    run.Add(std::move(step));
    run.objects.push_back(target);
    run.object_sources.push_back(PS(run.project.aFiles[i].path, run.ctx.platform()));
  }
}

}  // namespace tolvex
