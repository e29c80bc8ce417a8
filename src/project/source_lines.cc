/*
 * Turns a source line into file entries of the project being loaded. AddSourceLine cuts the line
 * at its first space into file and flags and expands variables in the flags only. A plain name
 * becomes one entry, with no check that the file exists; a name with "*" goes to AddWildcard,
 * which takes the exclusions out of the flags and adds an entry for each remaining listed name.
 */
#include "project/source_lines.h"

#include <algorithm>
#include <optional>

#include "config/context.h"
#include "os/os.h"
#include "project/project_loader.h"
#include "project/variables.h"
#include "util/strings.h"

namespace tolvex {

namespace {

bool IsExcluded(const std::vector<std::string>& excluded, const std::string& name) {
  return std::find(excluded.begin(), excluded.end(), name) != excluded.end();
}

// A listed name that would begin with "-" gets "./" before it, so that no
// tool reads it as an option.
std::string AsFileWord(std::string name, char separator) {
  if (StartsWith(name, "-")) name.insert(0, std::string(".") + separator);
  return name;
}

bool AddWildcard(LoadState& state, const std::string& pattern, std::optional<std::string> flags,
                 const std::string& line) {
  std::vector<std::string> excluded;
  if (flags) {
    // Shortens the flags in place, so the entries below get them without the list.
    std::optional<std::vector<std::string>> names = TakeExclusions(*flags);
    if (!names) return FailLoad(state.ctx, "Wrong option", line);
    excluded = std::move(*names);
  }
  // The pattern's directory may be written with either separator, as the
  // names of source lines may.
  const std::string mask = PS(state.cSrcDir + pattern, state.ctx.platform());
  const char separator = state.ctx.platform().cSep;
  for (const std::string& name : os::ListDirectory(mask)) {
    // Compares the name as listed, before cSrcPath is added, so exclusions are written without the
    // source directory.
    if (IsExcluded(excluded, name)) continue;
    state.prj->aFiles.push_back({AsFileWord(state.cSrcPath + name, separator), flags});
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> TakeExclusions(std::string& flags) {
  if (IsEmpty(flags)) return std::vector<std::string>{};
  std::size_t open = flags.find("-(");
  if (open == std::string::npos) return std::vector<std::string>{};
  std::size_t close = flags.find(')', open + 2);
  if (close == std::string::npos) return std::nullopt;
  // For "-O2 -(a.c b.c)", open is 4 and close is 13, so 7 characters from 6 on give "a.c" and
  // "b.c", and "-O2" remains.
  std::vector<std::string> names = Split(flags.substr(open + 2, close - open - 2), ' ');
  flags = Trim(flags.substr(0, open) + flags.substr(close + 1));
  return names;
}

bool AddSourceLine(LoadState& state, const std::string& text) {
  std::size_t space = text.find(' ');
  std::string file = text.substr(0, space);
  std::optional<std::string> flags;
  if (space != std::string::npos) {
    flags = PRJVARSTRAN(state.ctx, state.vars, Trim(std::string_view(text).substr(space + 1)));
  }
  if (file.find('*') == std::string::npos) {
    state.prj->aFiles.push_back({state.cSrcPath + file, flags});
    return true;
  }
  return AddWildcard(state, file, std::move(flags), text);
}

}  // namespace tolvex
