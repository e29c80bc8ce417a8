/*
 * Plans the last steps of a build by adding them to the Planner's plan; no tool runs here.
 * ManifestPhase and ResourcePhase each turn resource scripts into compile steps and leave the
 * results in two shared places, run.res for the command line and run.resources for the step's
 * inputs. LinkPhase reads both along with run.objects, so it has to come after them and after the
 * objects are known. Commands are made by filling the compiler's templates, with one path for
 * libraries (the librarian) and another for programs (the linker).
 */
#include "engine/link_phases.h"

#include "engine/planner.h"
#include "engine/output_file.h"
#include "engine/response_file.h"
#include "config/context.h"
#include "os/os.h"
#include "process/messages.h"
#include "project/project.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

namespace {

constexpr const char kManifestScript[] = "wendix_xp.rc";
constexpr const char kManifestOut[] = "wendix_xp";

bool ResourcePhaseApplies(const Planner& run, bool wanted) {
  // A library never gets resources, and a compiler without a resource command skips them silently
  // instead of failing.
  return wanted && !run.project.lLib && !IsEmpty(run.comp.cCmdRes);
}

std::string ResourceCommand(const Planner& run, const std::string& source,
                            const std::string& out) {
  return run.Command(run.comp.cCmdRes, {{"{path}", run.comp_dir},
                                        {"{src}", run.Word(source)},
                                        {"{out}", run.Word(out)}});
}

// Compiles one resource script into `compiled`.
Step ResourceStep(const Planner& run, const std::string& source, const std::string& out,
                  const std::string& compiled) {
  Step step;
  step.kind = StepKind::kResource;
  // The command is given `out`, which has no extension, while the step declares `compiled`, which
  // has one; the caller must pass two names that end up as the same file.
  step.command = ResourceCommand(run, source, out);
  step.inputs = {source};
  step.outputs = {compiled};
  return step;
}

// Items of a list split at `separator`, empty ones skipped.
void AppendItems(std::vector<std::string>& list, const std::string& text, char separator) {
  for (const std::string& item : Split(text, separator)) {
    if (!IsEmpty(item)) list.push_back(item);
  }
}

bool HasDebugFlag(const std::string& flags) {
  // Whole words are compared, so "-n -b" counts as debug but "-build" does not.
  for (const std::string& word : SplitNonEmpty(flags, ' ')) {
    if (word == "-b") return true;
  }
  return false;
}

// The configured list serves the programs of this system; a program for
// another system links that one's default list.
std::string HarbourLibraries(const Planner& run) {
  if (run.comp.oTarget) return DefaultHarbourLibs(*run.comp.oTarget);
  return run.ctx.settings.cHrbLibs;
}

std::vector<std::string> LibraryNames(const Planner& run) {
  const Settings& s = run.ctx.settings;
  const WdProject& project = run.project;
  std::vector<std::string> names;
  // The assignment is harmless only because the list is still empty here. The order of names is
  // kept up to the command line, and linkers that search static libraries from left to right need
  // a library before the ones it uses.
  if (HasDebugFlag(run.flags().cFlagsPrg)) names = {"wdxdebug", "hbdebug"};
  if (run.flags().lGuiLib && project.lHarbour) AppendItems(names, s.cGuiLibs, ' ');
  if (project.lHarbour) {
    if (!IsEmpty(project.cGtLib)) names.push_back(project.cGtLib);
    AppendItems(names, project.lMt ? s.cHrbVmMt : s.cHrbVm, ' ');
    AppendItems(names, HarbourLibraries(run), ' ');
  }
  // One comma anywhere stops spaces from separating: "a b,c" gives two names, "a b c" gives three.
  const bool commas = project.cLibsDop.find(',') != std::string::npos;
  AppendItems(names, project.cLibsDop, commas ? ',' : ' ');
  return names;
}

std::string LibraryList(const Planner& run) {
  std::string list;
  for (const std::string& name : LibraryNames(run)) {
    // The template is filled once for each name: with "-l{l}", the names x and y become " -lx
    // -ly". An empty list gives an empty string.
    list += " " + ReplaceAll(run.comp.cTmplLib, "{l}", name);
  }
  return list;
}

// The Borland librarian takes "+" before every object it adds.
std::string LibrarianObjects(const Planner& run) {
  return run.ObjectList(run.IsFamily("bcc") ? "+" : "");
}

std::string LibrarianCommand(const Planner& run, const std::string& out,
                             const std::string& objs) {
  const WdProject& project = run.project;
  // Flags set by the project replace the compiler's own, they are not added to them; a value that
  // is set but empty therefore leaves no flags.
  std::string flags = project.cDefFlagsLib ? *project.cDefFlagsLib : run.comp.cLinkFlagsLib;
  return run.Command(run.comp.cCmdLinkLib, {{"{out}", run.Word(out)},
                                            {"{objs}", objs},
                                            {"{path}", run.comp_dir},
                                            {"{f}", flags}});
}

std::string GuiLibraryDirectory(const Planner& run) {
  const std::string& dir = run.ctx.settings.cGuiLibPath;
  // With the directory "lib", the separator "/" and the id "abc" this tries "lib/abc". The disk is
  // looked at while planning, and the plain directory is returned without checking that it exists.
  const std::string per_compiler = dir + run.ctx.platform().cSep + run.comp.id;
  return os::IsDirectory(per_compiler) ? per_compiler : dir;
}

std::string LibraryDirectoryOption(const Planner& run) {
  const std::string& dir = run.project.cLibsPath;
  // Without this, a bare -L would take the next word of the command as its directory.
  if (IsEmpty(dir)) return "";
  return (run.IsFamily("msvc") ? "/LIBPATH:" : "-L") + run.PathWord(dir);
}

bool HasCppSource(const WdProject& project) {
  for (const FileEntry& entry : project.aFiles) {
    if (ExtensionIs(entry.path, ".cpp")) return true;
  }
  return false;
}

// The system libraries, and the C++ runtime when a C++ source was compiled:
// gcc links it only when it is called as the C++ driver.
std::string SystemLibraries(const Planner& run) {
  const HCompiler& comp = run.comp;
  std::string libs = (run.project.lMt ? comp.cSysLibsMt : comp.cSysLibsNoMt) + " " + comp.cSysLibs;
  if (!IsEmpty(comp.cCppLibs) && HasCppSource(run.project)) libs += " " + comp.cCppLibs;
  return libs;
}

std::string LinkerCommand(const Planner& run, const std::string& out, const std::string& objs) {
  const WdProject& project = run.project;
  const HCompiler& comp = run.comp;
  // The project's flags win over both defaults. Otherwise lGuiLinkFlag picks between GUI and
  // console, independently of lGuiLib, which governs the GUI libraries and their directory.
  std::string flags = project.cDefFlagsL ? *project.cDefFlagsL
                      : run.flags().lGuiLinkFlag ? comp.cLinkFlagsGui
                                                 : comp.cLinkFlagsCons;
  // The current directory stands in when no GUI library is linked, so that {gL} is not filled with
  // an empty path.
  std::string gui_lib = run.flags().lGuiLib && project.lHarbour ? GuiLibraryDirectory(run) : ".";
  // System libraries follow the others because those may need symbols from them.
  std::string libs = LibraryList(run) + " " + SystemLibraries(run);
  return run.Command(comp.cCmdLinkExe, {{"{out}", run.Word(out)},
                                        {"{objs}", objs},
                                        {"{path}", run.comp_dir},
                                        {"{f}", flags},
                                        {"{hL}", run.PathWord(DirectoryWord(run.hrb_lib_dir))},
                                        {"{gL}", run.PathWord(DirectoryWord(gui_lib))},
                                         {"{dL}", LibraryDirectoryOption(run)},
                                         {"{libs}", libs},
                                         {"{res}", run.res}});
}

// What explains a failed link of this program: the directories the link
// takes libraries from, in its order, and the source of each object.
LinkClues ProgramLinkClues(const Planner& run) {
  LinkClues clues;
  clues.library_dirs.push_back(run.hrb_lib_dir);
  if (run.flags().lGuiLib && run.project.lHarbour) {
    clues.library_dirs.push_back(GuiLibraryDirectory(run));
  }
  clues.library_dirs.push_back(run.project.cLibsPath);
  const bool lib_files = run.IsFamily("bcc") || run.IsFamily("msvc");
  // A library x is thus looked for as x.lib with bcc and msvc, and as libx.a with the rest.
  clues.library_prefix = lib_files ? "" : "lib";
  clues.library_suffix = lib_files ? ".lib" : ".a";
  // The same function feeds the link command, so the names here cannot drift from what was linked.
  clues.linked = LibraryNames(run);
  clues.objects.reserve(run.objects.size());
  for (std::size_t i = 0; i < run.objects.size(); ++i) {
    // The two lists run in parallel: object_sources needs an entry at the index of every object.
    clues.objects.emplace_back(run.objects[i], run.object_sources[i]);
  }
  clues.separator = run.ctx.platform().cSep;
  clues.fold_case = !run.ctx.platform().lUnix;
  return clues;
}

// Written with backslashes as on Windows; a compiler that builds for
// Windows elsewhere finds it with this system's separator.
std::string ManifestFile(const Planner& run) {
  const std::string manifest = run.ctx.settings.cGuiPath + "\\image\\WindowsXP.Manifest";
  return run.comp.oTarget ? PS(manifest, run.ctx.platform()) : manifest;
}

}  // namespace

void ManifestPhase(Planner& run) {
  if (!ResourcePhaseApplies(run, run.flags().lBuildRes)) return;
  const std::string manifest = ManifestFile(run);
  // A missing manifest is no error: the program is linked without one.
  if (!os::FileExists(manifest)) return;
  const bool mingw = run.IsFamily("mingw");
  std::string script = "1 24 \"" + manifest + "\"";
  // The GNU resource compiler reads a backslash inside quotes as an escape, which would spoil the
  // path.
  if (mingw) script = ReplaceAll(script, "\\", "/");
  const std::string compiled = mingw ? "wendix_xp.o" : "wendix_xp.res";
  Step step = ResourceStep(run, kManifestScript, kManifestOut, compiled);
  // The script's text travels with the step, to be written when the step is carried out.
  step.write_before = std::make_shared<const FileToWrite>(FileToWrite{kManifestScript, script});
  step.temporary = {kManifestScript, compiled};
  run.Add(std::move(step));
  // No space is put in front, so run.res must be empty at this point; ResourcePhase, coming later,
  // adds a space before each of its names.
  run.res += compiled;
  run.resources.push_back(compiled);
}

void ResourcePhase(Planner& run) {
  if (!ResourcePhaseApplies(run, run.flags().lGuiLinkFlag)) return;
  const bool mingw = run.IsFamily("mingw");
  for (const FileEntry& entry : run.project.aFiles) {
    const std::string source = PS(entry.path, run.ctx.platform());
    if (!ExtensionIs(source, ".rc")) continue;
    // With mingw app.rc becomes app_rc.o, which keeps it apart from an app.o compiled from a
    // source of the same name; elsewhere it becomes app.res.
    const std::string out = FileName(source) + (mingw ? "_rc" : "");
    const std::string compiled = out + (mingw ? ".o" : ".res");
    Step step = ResourceStep(run, source, out, compiled);
    // Only the compiled file is temporary: unlike the manifest's script, the source belongs to the
    // project.
    step.temporary = {compiled};
    run.Add(std::move(step));
    // The command line takes the name as a command word, while run.resources keeps the plain file
    // name for the step's inputs.
    run.res += " " + run.Word(compiled);
    run.resources.push_back(compiled);
  }
}

void LinkPhase(Planner& run) {
  const bool library = run.project.lLib;
  const std::string& out = run.plan.output;
  Step step;
  step.kind = StepKind::kLink;
  step.title = FileNameExt(out);
  step.command = library ? LibrarianCommand(run, out, LibrarianObjects(run))
                         : LinkerCommand(run, out, run.ObjectList());
  // The objects go through a response file when the command is too long.
  if (std::optional<std::string> text = ResponseFileText(run, library)) {
    const std::string file = ResponseFileName(run, out);
    const std::string objs = " @" + run.Word(file);
    // The long form is the same command with the object list replaced by "@" and the file's name;
    // libraries, flags and resources stay on the command line.
    step.long_form = std::make_shared<const ResponseFileForm>(ResponseFileForm{
        file, *text, library ? LibrarianCommand(run, out, objs) : LinkerCommand(run, out, objs)});
  }
  step.inputs = run.objects;
  // Resources count as inputs beside the objects; for a library this adds nothing, since both
  // resource phases skip it.
  step.inputs.insert(step.inputs.end(), run.resources.begin(), run.resources.end());
  step.outputs = {out};
  step.remove_outputs_first = true;
  // The old library goes whether the step runs or goes into the script,
  // so that no member of it stays; the Borland linker's side files go at
  // the end.
  if (library) step.remove_when_reached = {out};
  if (!library) step.link_clues = std::make_shared<const LinkClues>(ProgramLinkClues(run));
  if (!library && run.IsFamily("bcc")) {
    // For app.exe these are app.tds and app.map.
    step.erase_when_reached = {ReplaceExtension(out, "tds"), ReplaceExtension(out, "map")};
  }
  run.Add(std::move(step));
}

}  // namespace tolvex
