/*
 * Turns a project and its settings into a ProjectPlan without running a tool. PlanProject settles
 * the flags, directories and output path first, because the phases read them through the shared
 * Planner, then calls the phases in build order, with the link last. The Planner's helpers write
 * the command text from templates and quote names for the reader that the CommandStyle stands for.
 */
#include "engine/plan.h"

#include <algorithm>

#include "config/context.h"
#include "engine/compile_phases.h"
#include "engine/link_phases.h"
#include "engine/output_file.h"
#include "engine/planner.h"
#include "engine/target_check.h"
#include "os/command_words.h"
#include "process/environment_variables.h"
#include "process/script.h"
#include "project/project.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

namespace {

constexpr const char kGuiGtLibs[] = "gttrm;gtwvt;gtxwc;gtwvg;gtwvw;gtwdx";

}  // namespace

ProjectFlags DeriveFlags(const Context& ctx, const WdProject& project) {
  ProjectFlags flags;
  // plain_c=on: a project without Harbour sources is a plain C program,
  // built without Harbour and without the GUI library.
  flags.lGuiLib = project.lGuiLib && !(ctx.settings.lPlainC && !project.lHarbour);
  flags.lGuiLinkFlag = project.lGuiLinkFlag;
  flags.cFlagsPrg = project.cFlagsPrg;
  // Resources follow the GUI library as plain_c left it; a terminal library then turns them off
  // even where, as with gtwdx, the GUI library stays.
  flags.lBuildRes = flags.lGuiLib;
  if (!IsEmpty(project.cGtLib)) {
    flags.lBuildRes = false;
    if (project.cGtLib != "gtwdx") flags.lGuiLib = false;
    flags.cFlagsPrg += " -d__" + Upper(project.cGtLib) + "__";
    // The lookup is case-sensitive. With lGuiLib set, "gtwvt" ends with no GUI library, no
    // resources, " -d__GTWVT__" for Harbour and the GUI link flag on.
    if (std::string_view(kGuiGtLibs).find(project.cGtLib) != std::string_view::npos) {
      flags.lGuiLinkFlag = true;
    }
  }
  if (flags.lGuiLib) flags.lGuiLinkFlag = true;
  return flags;
}

ToolDirectories ExpandToolDirectories(RunState& messages, const WdProject& project) {
  ToolDirectories tools;
  tools.comp_dir = ENVVARSTRAN(messages, project.oComp->cPath);
  tools.hrb_lib_dir = ENVVARSTRAN(messages, project.oComp->cPathHrbLib);
  return tools;
}

ProjectPlan PlanProject(const Context& ctx, RunState& messages, const WdProject& project,
                        CommandStyle style, const ToolDirectories& tools) {
  Planner planner(ctx, messages, project, style);
  ProjectPlan& plan = planner.plan;
  plan.flags = DeriveFlags(ctx, project);
  plan.obj_dir = ObjectDirectoryName(ctx, project);
  plan.output = OutputFile(ctx, project);
  if (!plan.obj_dir.empty()) plan.directories.push_back(DROPSLASH(plan.obj_dir));
  const std::string out_path = OutputDirectoryName(ctx, project);
  if (!IsEmpty(out_path)) plan.directories.push_back(out_path);
  planner.comp_dir = tools.comp_dir;
  planner.hrb_lib_dir = tools.hrb_lib_dir;
  // Each .prg makes two steps, any other entry at most one; the manifest
  // and the link one each: the steps never move once planned.
  std::size_t harbour_sources = 0;
  for (const FileEntry& entry : project.aFiles) {
    if (ExtensionIs(entry.path, ".prg")) ++harbour_sources;
  }
  // Two .prg and one .c reserve 3 + 2 + 2 = 7 places.
  plan.steps.reserve(project.aFiles.size() + harbour_sources + 2);
  HarbourPhase(planner);
  CPhase(planner);
  ManifestPhase(planner);
  ResourcePhase(planner);
  LinkPhase(planner);
  // The plan is a member of the local Planner, so without std::move the return would copy it.
  return std::move(planner.plan);
}

// oComp must be set, since it is dereferenced here, and the context, messages and project must
// outlive the Planner, which keeps references to them.
Planner::Planner(const Context& ctx_in, RunState& messages_in, const WdProject& project_in,
                 CommandStyle style_in)
    : ctx(ctx_in),
      messages(messages_in),
      project(project_in),
      comp(*project_in.oComp),
      style(style_in) {}

std::string Planner::Expand(std::string_view text) const { return ENVVARSTRAN(messages, text); }

std::string Planner::Word(const std::string& path) const {
  if (style == CommandStyle::kScript) {
    return ScriptWord(ctx.platform(), path, ctx.settings.aScriptVars);
  }
  // A compilation database is quoted like the runner's commands; the script variables apply to
  // scripts alone.
  return ctx.platform().lUnix ? QuoteWord(path) : QuoteWindowsWord(path);
}

std::string Planner::PathWord(const std::string& path) const {
  // The backslashes of a Windows path stay as they were always written; in
  // a script, a character that the shell or cmd.exe would act on quotes the
  // word ("R&D" would be two commands).
  const char* quoted_for = style == CommandStyle::kScript ? " \t'\"`&|;<>()$*?#~!^%" : " \t'\"`";
  return path.find_first_of(quoted_for) == std::string::npos ? path : Word(path);
}

std::string Planner::IntermediateFile(const std::string& source, const std::string& ext) const {
  std::string name = FileName(source) + ext;
  if (obj_dir().empty() && StartsWith(name, "-")) {
    return std::string(".") + ctx.platform().cSep + name;
  }
  return obj_dir() + name;
}

std::string Planner::Command(const std::string& command_template, const Replacements& rest) const {
  // The split comes before filling, so a blank in comp_dir cannot end the program early:
  // "{path}gcc -c" with "C:\My Tools\" makes one quoted word, followed by " -c". The placeholders
  // in `rest` are not filled in the first word.
  std::size_t end = command_template.find(' ');
  std::string program = command_template.substr(0, end);
  std::string others = end == std::string::npos ? "" : command_template.substr(end);
  if (program.find("{path}") != std::string::npos) {
    program = PathWord(ReplaceAll(program, "{path}", comp_dir));
  }
  return program + FillTemplate(others, rest);
}

// Each object brings its own leading space, so the list can follow a word directly, and no objects
// give "".
std::string Planner::ObjectList(std::string_view before_each) const {
  std::string list;
  for (const std::string& object : objects) {
    list += " ";
    list += before_each;
    list += Word(object);
  }
  return list;
}

std::string FillTemplate(std::string text, const Replacements& replacements) {
  // In place, as ReplaceAll would: left to right, never inside what was put in.
  for (const auto& [placeholder, value] : replacements) {
    // An empty placeholder would be found at every position, and the loop below would never end.
    if (placeholder.empty()) continue;
    // Values put in for an earlier placeholder are searched for the later ones, so the order of
    // `replacements` matters.
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
      text.replace(at, placeholder.size(), value);
    }
  }
  return text;
}

std::string DirectoryWord(const std::string& dir) { return IsEmpty(dir) ? "." : dir; }

}  // namespace tolvex
