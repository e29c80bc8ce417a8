// WdProject::Open: reads a project description line by line into a project
// and its sub-projects.
#include "project/project_loader.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "config/context.h"
#include "os/os.h"
#include "process/messages.h"
#include "process/script.h"
#include "project/conditions.h"
#include "project/project_options.h"
#include "project/source_lines.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

namespace {

ProjectLines ToLines(const std::vector<std::string>& texts, const IncludeFramePtr& from) {
  ProjectLines lines;
  for (const std::string& text : texts) lines.push_back({text, from});
  return lines;
}

// {"debug", "fast"}: the keywords as "User params: " shows them.
std::string KeywordList(const Keywords& keywords) {
  std::string list = "{";
  for (std::size_t i = 0; i < keywords.size(); ++i) {
    if (i > 0) list += ", ";
    list += '"' + keywords[i] + '"';
  }
  return list + "}";
}

// Carriage returns removed, leading blanks and trailing spaces trimmed; a
// trailing tab stays.
std::string TrimmedLine(std::string_view line) {
  return TrimRightSpaces(TrimLeft(ReplaceAll(line, "\r", "")));
}

// The compiler passed in, or the first one with a known directory.
bool TakeCompiler(LoadState& state, HCompiler* compiler) {
  if (!compiler) {
    compiler = state.ctx.compilers.FirstWithPath();
    if (!compiler) return FailLoad(state.ctx, "Error", "C compiler not found");
    state.lCompPassed = false;
  }
  state.oCompCur = compiler;
  state.prj->oComp = compiler;
  return true;
}

// The lines of a list, of a text with line feeds, or of a project file.
bool ReadSource(LoadState& state, const ProjectSource& source) {
  if (const auto* list = std::get_if<std::vector<std::string>>(&source)) {
    state.lines = ToLines(*list, nullptr);
    return true;
  }
  const std::string& text = std::get<std::string>(source);
  if (text.find('\n') != std::string::npos) {
    state.lines = ToLines(Split(text, '\n'), nullptr);
    return true;
  }
  if (!os::FileExists(text)) return FailLoad(state.ctx, "Wrong file", text + " not found");
  if (IsTooLargeToRead(text)) return FailLoad(state.ctx, kTooLargeTitle, text);
  state.prj->cFile = text;
  state.lines = ToLines(Split(ReadWholeFile(text), '\n'),
                        ProjectFileFrame(text, state.ctx.platform()));
  return true;
}

// A main project shows the keywords and gets the built-in variables; the
// command-line files come before the file's own sources.
void Begin(LoadState& state, const FileList& files) {
  Context& ctx = state.ctx;
  if (state.vars.empty()) {
    MSGINFO(ctx, "User params: " + KeywordList(state.keywords) + ctx.platform().cLineEnd);
    state.vars = {{"COMPILER", state.oCompCur->id},
                  {"HRBPATH", ctx.settings.cHrbPath},
                  {"WENDIXPATH", ctx.settings.cGuiPath}};
  }
  for (const FileEntry& entry : files) {
    if (!IsProjectFileName(entry.path)) state.prj->aFiles.push_back(entry);
  }
}

void DefineVariable(LoadState& state, const std::string& name, const std::string& value) {
  state.vars.emplace_back(name, value);
  if (state.ctx.settings.lCreateScr()) ScriptSetVariable(state.ctx, name, value);
}

// "$NAME=value" or "option=value".
bool Assign(LoadState& state, const std::string& part, const std::string& value,
            const std::string& line) {
  if (StartsWith(part, "$")) {
    DefineVariable(state, part.substr(1), Trim(value));
    return true;
  }
  return ApplyProjectOption(state, Lower(part), value, line);
}

// "@file": the file's non-blank lines go right after the "@" line.
bool Include(LoadState& state, ProjectLines::iterator at, const std::string& name) {
  Context& ctx = state.ctx;
  bool too_large = false;
  std::optional<std::string> body = ADDFROMFILE(name, false, &too_large);
  if (too_large) return FailLoad(ctx, kTooLargeTitle, name);
  if (!body) return FailLoad(ctx, "File doesn't exist", name);
  IncludeFramePtr frame = IncludedFrame(at->from, name, ctx.platform());
  ProjectLines added;
  for (const std::string& piece : Split(*body, '\n')) {
    if (!IsEmpty(piece)) added.push_back({piece, frame});
  }
  if (auto refusal = IncludeRefusal(*frame, state.included + added.size())) {
    return FailLoad(ctx, kIncludeErrorTitle, *refusal);
  }
  if (added.empty()) return true;
  state.included += added.size();
  ProjectLines::iterator first = added.begin();
  state.lines.splice(state.pos, added);
  state.pos = first;
  return true;
}

// A line that, after one leading condition prefix and leading blanks, begins
// with ":project". The condition is not evaluated here.
bool IsBlockEnd(const std::string& line) {
  std::string rest = StartsWith(line, "{") ? DROPBR(line) : line;
  return StartsWith(TrimLeft(rest), ":project");
}

void InheritText(std::string& sub, const std::string& parent) {
  if (IsEmpty(sub) && !IsEmpty(parent)) sub = parent;
}

void InheritText(std::optional<std::string>& sub, const std::optional<std::string>& parent) {
  if (IsEmpty(sub.value_or("")) && !IsEmpty(parent.value_or(""))) sub = parent;
}

// What a sub-project leaves empty it takes from the lines of its parent
// read so far.
void Inherit(WdProject& parent, WdProject& sub) {
  if (sub.lHarbour) parent.lHarbour = true;
  InheritText(sub.cObjPath, parent.cObjPath);
  InheritText(sub.cOutPath, parent.cOutPath);
  if (!sub.lMake) sub.lMake = parent.lMake;
  InheritText(sub.cFlagsPrg, parent.cFlagsPrg);
  InheritText(sub.cFlagsC, parent.cFlagsC);
  InheritText(sub.cDefFlagsC, parent.cDefFlagsC);
  InheritText(sub.cDefFlagsL, parent.cDefFlagsL);
  InheritText(sub.cDefFlagsLib, parent.cDefFlagsLib);
}

// ":project" at line `at`: the lines up to the next block end form a
// sub-project, loaded now; reading goes on with the block end line.
bool StartSubProject(LoadState& state, ProjectLines::iterator at) {
  if (state.nesting >= kMaxProjectNesting) {
    return FailLoad(state.ctx, "Project error",
                "Sub-projects nested more than " + std::to_string(kMaxProjectNesting) +
                    " levels deep");
  }
  ProjectLines::iterator end = std::next(at);
  while (end != state.lines.end() && !IsBlockEnd(end->text)) ++end;
  ProjectLines block(std::next(at), end);
  std::unique_ptr<WdProject> sub = LoadSubProject(state.ctx, std::move(block), state.oCompCur,
                                                  state.keywords, state.vars, state.nesting + 1);
  if (!sub) return false;
  Inherit(*state.prj, *sub);
  state.prj->aProjects.push_back(std::move(sub));
  // A block end that is the last line is not read.
  bool last = end == state.lines.end() || std::next(end) == state.lines.end();
  state.pos = last ? state.lines.end() : end;
  return true;
}

// Reads the line at the current position and moves on.
bool ReadLine(LoadState& state) {
  Context& ctx = state.ctx;
  ProjectLines::iterator at = state.pos++;
  std::string text = TrimmedLine(at->text);
  if (IsEmpty(text) || StartsWith(text, "#")) return true;

  // "unix" and "win" name the system the program is built for.
  const bool unix = state.oCompCur ? TargetPlatform(*state.oCompCur, ctx.platform()).lUnix
                                   : ctx.settings.lUnix();
  ConditionScope scope{unix, state.oCompCur, &state.keywords};
  switch (StripConditions(text, scope)) {
    case ConditionOutcome::kUnclosed: return FailLoad(ctx, "Wrong option", text);
    case ConditionOutcome::kDropped: return true;
    case ConditionOutcome::kHeld: break;
  }
  if (IsEmpty(text)) return true;

  std::size_t equals = text.find('=');
  if (equals != std::string::npos) {
    std::string part = TrimRightSpaces(std::string_view(text).substr(0, equals));
    if (part.find(' ') == std::string::npos) {
      return Assign(state, part, text.substr(equals + 1), text);
    }
  }
  if (StartsWith(text, "@")) return Include(state, at, text.substr(1));
  if (StartsWith(text, ":")) {
    if (StartsWith(text, ":project")) return StartSubProject(state, at);
    return FailLoad(ctx, "Wrong option", text);
  }
  return AddSourceLine(state, text);
}

// After the last line: a project of library sub-projects only is a library,
// and a project must hold something.
bool Complete(LoadState& state) {
  WdProject& prj = *state.prj;
  if (!prj.aProjects.empty() && prj.aFiles.empty() && !prj.lLib) {
    prj.lLib = std::all_of(prj.aProjects.begin(), prj.aProjects.end(),
                           [](const std::unique_ptr<WdProject>& sub) { return sub->lLib; });
  }
  if (prj.aFiles.empty() && prj.aProjects.empty()) {
    return FailLoad(state.ctx, "Project error", "Source files missing");
  }
  if (std::any_of(prj.aFiles.begin(), prj.aFiles.end(), [](const FileEntry& entry) {
        return ExtensionIs(entry.path, ".prg");
      })) {
    prj.lHarbour = true;
  }
  prj.oComp = state.oCompCur;
  return true;
}

std::unique_ptr<WdProject> ReadAndComplete(LoadState& state, const FileList& files) {
  Begin(state, files);
  state.pos = state.lines.begin();
  while (state.pos != state.lines.end()) {
    if (!ReadLine(state)) return nullptr;
  }
  if (!Complete(state)) return nullptr;
  return std::move(state.prj);
}

}  // namespace

bool FailLoad(Context& ctx, std::string_view title, std::string_view text) {
  MSGSTOP(ctx, text, title);
  return false;
}

std::unique_ptr<WdProject> LoadSubProject(Context& ctx, ProjectLines block,
                                          HCompiler* compiler, const Keywords& keywords,
                                          const ProjectVariables& vars, int nesting) {
  LoadState state(ctx, keywords, nesting);
  state.vars = vars;
  if (!TakeCompiler(state, compiler)) return nullptr;
  state.lines = std::move(block);
  return ReadAndComplete(state, {});
}

std::unique_ptr<WdProject> WdProject::Open(Context& ctx, const ProjectSource& source,
                                           HCompiler* compiler, const Keywords& keywords,
                                           const FileList& files,
                                           const ProjectVariables* parent_vars) {
  LoadState state(ctx, keywords, 0);
  if (parent_vars) state.vars = *parent_vars;
  if (!TakeCompiler(state, compiler) || !ReadSource(state, source)) return nullptr;
  return ReadAndComplete(state, files);
}

}  // namespace tolvex
