/*
 * Carries out the name=value lines of a project file through a table that pairs an option name
 * with a function. ApplyProjectOption finds the entry and hands it the load state, the raw value
 * and the text for messages. Lines act in file order, so a value is expanded with the variables
 * defined so far, and a later line replaces or extends what an earlier one set. A false result
 * ends the load.
 */
#include "project/project_options.h"

#include <array>
#include <optional>
#include <string_view>

#include "config/activate_guilib.h"
#include "config/context.h"
#include "project/project_loader.h"
#include "project/variables.h"
#include "util/strings.h"

namespace tolvex {

namespace {

using OptionEffect = bool (*)(LoadState& state, const std::string& value,
                              const std::string& line);

struct ProjectOption {
  std::string_view name;
  OptionEffect apply;
};

std::string Expand(const LoadState& state, std::string_view text) {
  return PRJVARSTRAN(state.ctx, state.vars, text);
}

// The value with one trailing separator removed, then expanded.
std::string ExpandDirectory(const LoadState& state, const std::string& value) {
  return Expand(state, DROPSLASH(value));
}

// Appends the expanded value, with a space when the field holds something.
void AppendExpanded(const LoadState& state, std::string& field, const std::string& value) {
  // "cflags=-O2" followed by "cflags=-Wall" gives "-O2 -Wall".
  if (!IsEmpty(field)) field += ' ';
  field += Expand(state, value);
}

// Only the case is folded: "ON" and "Yes" switch on, while "true", "1" or " on" with its leading
// blank switch off.
bool IsOn(const std::string& value) {
  std::string lower = Lower(value);
  return lower == "on" || lower == "yes";
}

bool ChooseCompiler(LoadState& state, const std::string& value, const std::string& line) {
  // The id is looked up before lCompPassed is tested, so an unknown id stops the load even where
  // the choice would not count. That includes sub-projects, which get their parent's compiler as
  // the passed one.
  HCompiler* compiler = state.ctx.compilers.FindById(value);
  if (!compiler) return FailLoad(state.ctx, "Wrong compiler id", line);
  // A compiler chosen by the caller wins over the file.
  if (!state.lCompPassed) {
    state.oCompCur = compiler;
    // Begin puts COMPILER first in the list and DefineVariable appends at the end, so the front
    // pair is the one that must follow the new choice.
    if (!state.vars.empty()) state.vars.front().second = compiler->id;
  }
  return true;
}

bool ChooseGuilib(LoadState& state, const std::string& value, const std::string&) {
  if (IsEmpty(value) || value == "\"\"") {
    state.prj->lGuiLib = false;
    return true;
  }
  // An unknown id changes nothing and the load goes on, unlike an unknown compiler id.
  if (const HGuilib* lib = state.ctx.guilibs.FindById(value)) {
    ActivateGuilib(state.ctx, *lib, false);
  }
  return true;
}

// The effects of the table by kind; only the compiler choice can fail.
template <std::optional<std::string> WdProject::*field>
bool Replace(LoadState& state, const std::string& value, const std::string&) {
  (*state.prj).*field = Expand(state, value);
  return true;
}

template <std::string WdProject::*field>
bool Append(LoadState& state, const std::string& value, const std::string&) {
  AppendExpanded(state, (*state.prj).*field, value);
  return true;
}

template <std::string WdProject::*field>
bool SetDirectory(LoadState& state, const std::string& value, const std::string&) {
  (*state.prj).*field = ExpandDirectory(state, value);
  return true;
}

// No expansion here: a "$NAME" in gtlib or outname stays as it is.
template <std::string WdProject::*field>
bool SetAsWritten(LoadState& state, const std::string& value, const std::string&) {
  (*state.prj).*field = value;
  return true;
}

template <bool WdProject::*field>
bool SetOnOff(LoadState& state, const std::string& value, const std::string&) {
  (*state.prj).*field = IsOn(value);
  return true;
}

bool SetSourcePath(LoadState& state, const std::string& value, const std::string&) {
  const Platform& platform = state.ctx.platform();
  const std::string dir = PS(DROPSLASH(value), platform) + platform.cSep;
  state.cSrcPath = Expand(state, dir);
  // AddWildcard lists this directory during the load, when a reference meant for the script has no
  // value yet.
  state.cSrcDir = PRJVARVALUES(state.vars, dir);
  return true;
}

bool SetTarget(LoadState& state, const std::string& value, const std::string&) {
  // Not final for a project without files: Complete still makes it a library when all its
  // sub-projects are.
  state.prj->lLib = value == "lib";
  return true;
}

// Names must be in lower case, as the lookup is exact. Keep the count equal to the entries: a
// spare slot would have an empty name and a null function, and a line such as "=x" would call it.
const std::array<ProjectOption, 18> kProjectOptions = {{
    {"srcpath", SetSourcePath},
    {"def_cflags", Replace<&WdProject::cDefFlagsC>},
    {"def_lflags", Replace<&WdProject::cDefFlagsL>},
    {"def_libflags", Replace<&WdProject::cDefFlagsLib>},
    {"prgflags", Append<&WdProject::cFlagsPrg>},
    {"cflags", Append<&WdProject::cFlagsC>},
    {"gtlib", SetAsWritten<&WdProject::cGtLib>},
    {"libs", Append<&WdProject::cLibsDop>},
    {"libspath", SetDirectory<&WdProject::cLibsPath>},
    {"outpath", SetDirectory<&WdProject::cOutPath>},
    {"outname", SetAsWritten<&WdProject::cOutName>},
    {"objpath", SetDirectory<&WdProject::cObjPath>},
    {"target", SetTarget},
    {"makemode", SetOnOff<&WdProject::lMake>},
    {"exitonerr", SetOnOff<&WdProject::lExitOnErr>},
    {"c_compiler", ChooseCompiler},
    {"mt", SetOnOff<&WdProject::lMt>},
    {"guilib", ChooseGuilib},
}};

}  // namespace

bool ApplyProjectOption(LoadState& state, const std::string& name,
                        const std::string& value, const std::string& line) {
  for (const ProjectOption& option : kProjectOptions) {
    if (option.name == name) return option.apply(state, value, line);
  }
  return FailLoad(state.ctx, "Wrong option", line);
}

}  // namespace tolvex
