/*
 * Turns the output of a failed link into one error line for each missing or doubly defined
 * function the parser reports. ExplainFailedLink gathers the missing names first, so that one pass
 * over the library directories serves them all, then words the missing functions before the
 * doubled ones. LinkClues is only read: it supplies the object and source pairs, the library
 * directories and the names already linked, and its fold_case decides how names compare. An output
 * without such functions gives an empty list.
 */
#include "toolchain/link_explanation.h"

#include <algorithm>
#include <span>

#include "os/os.h"
#include "toolchain/archive_index.h"
#include "toolchain/link_report.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

namespace {

// A name as compared: one separator, no leading "./", one case where
// names differ only in case on the disk.
std::string Comparable(std::string_view name, bool fold_case) {
  // Separators are unified first, so that ".\obj\a.o" also loses its leading dot and becomes
  // "obj/a.o".
  std::string text = ReplaceAll(name, "\\", "/");
  while (StartsWith(text, "./")) text.erase(0, 2);
  return fold_case ? Lower(text) : text;
}

// "a.prg", "a.prg and b.prg", "a.prg, b.prg and c.prg".
std::string Listed(const std::vector<std::string>& names, std::string_view before_each = {}) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // With three names, i = 1 gets the comma and i = 2, the last, gets "and"; a single name gets
    // neither.
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text.append(before_each).append(names[i]);
  }
  return text;
}

// The sources of the modules, each once, in the order met.
std::vector<std::string> SourcesOf(const std::vector<std::string>& modules,
                                   const LinkClues& clues) {
  std::vector<std::string> sources;
  for (const std::string& module : modules) {
    std::string source = SourceOfLinkModule(module, clues);
    // Two modules can come from one source; a linear search drops the repeat and keeps the order,
    // which a set would not.
    if (std::find(sources.begin(), sources.end(), source) == sources.end()) {
      sources.push_back(std::move(source));
    }
  }
  return sources;
}

bool IsLinked(const std::string& name, const LinkClues& clues) {
  return std::any_of(clues.linked.begin(), clues.linked.end(), [&](const std::string& linked) {
    return Comparable(linked, clues.fold_case) == Comparable(name, clues.fold_case);
  });
}

std::string MissingLine(const LinkFunction& function, const LinkClues& clues,
                        const std::map<std::string, LibraryHolding>& holders) {
  std::string line = "Error: missing function " + function.name + "()";
  const std::vector<std::string> callers = SourcesOf(function.modules, clues);
  if (!callers.empty()) line += ", called in " + Listed(callers);
  const auto holder = holders.find(function.name);
  if (holder == holders.end()) return line + ": defined nowhere";
  const LibraryHolding& library = holder->second;
  line += ": library " + library.name + " holds it (" + library.file + ")";
  // The library is already on the link line, so advice to add it would not help; the line only
  // states the fact.
  if (IsLinked(library.name, clues)) return line + ", which the link names";
  // A terminal library is chosen as one, not added to the others.
  if (StartsWith(Lower(library.name), "gt")) {
    return line + "; add gtlib=" + library.name + " to the project, or -" + library.name;
  }
  return line + "; add libs=" + library.name + " to the project, or -l" + library.name;
}

std::string DoubledLine(const LinkFunction& function, const LinkClues& clues) {
  std::string line = "Error: function " + function.name + "() defined twice";
  const std::vector<std::string> places = SourcesOf(function.modules, clues);
  if (!places.empty()) line += ": " + Listed(places, "in ");
  return line;
}

}  // namespace

std::map<std::string, LibraryHolding> FindInLibraries(const LinkClues& clues,
                                                      const std::set<std::string>& functions) {
  std::map<std::string, LibraryHolding> found;
  std::set<std::string> seen;  // library names, compared
  for (const std::string& dir : clues.library_dirs) {
    // Only wanted names enter found, each once, so equal sizes mean that nothing is left to look
    // for.
    if (found.size() == functions.size()) break;
    if (IsEmpty(dir)) continue;
    const std::string prefix = DROPSLASH(dir) + clues.separator;
    const std::string mask = prefix + clues.library_prefix + "*" + clues.library_suffix;
    for (const std::string& file : os::ListDirectory(mask)) {
      const std::size_t affixes = clues.library_prefix.size() + clues.library_suffix.size();
      // Keeps the subtraction below from wrapping and the name from being empty: with "lib" and
      // ".a", "libhbvm.a" gives 9 - 5 = 4 characters, "hbvm", while "lib.a" is skipped.
      if (file.size() <= affixes) continue;
      const std::string name =
          file.substr(clues.library_prefix.size(), file.size() - affixes);
      // The name is recorded before the index is read, so the earliest directory wins even when
      // its file has no readable index; later copies are not tried.
      if (!seen.insert(Comparable(name, clues.fold_case)).second) continue;
      const std::optional<ArchiveIndex> index = ReadArchiveIndexFile(prefix + file);
      if (!index) continue;
      for (const std::string& symbol : index->symbols) {
        std::optional<std::string> function = HarbourFunctionOf(symbol);
        // The first library found to hold a function is the one reported.
        if (!function || !functions.count(*function) || found.count(*function)) continue;
        found.emplace(*function, LibraryHolding{name, prefix + file});
      }
    }
  }
  return found;
}

std::string SourceOfLinkModule(const std::string& module, const LinkClues& clues) {
  const std::string wanted = Comparable(module, clues.fold_case);
  for (const auto& [object, source] : clues.objects) {
    if (Comparable(object, clues.fold_case) == wanted) return source;
  }
  // The linker may name an object by another path (absolute, as Borland's
  // does): its file name.
  const std::string wanted_name = Comparable(FileNameExt(module), true);
  // Runs only after no full path matched, so objects with the same file name in different
  // directories are still told apart where the paths allow it.
  for (const auto& [object, source] : clues.objects) {
    if (Comparable(FileNameExt(object), true) == wanted_name) return source;
  }
  std::vector<std::string> sources;
  for (const auto& pair : clues.objects) sources.push_back(pair.second);
  return SourceOfModule(module, sources);
}

std::vector<std::string> ExplainFailedLink(std::string_view output, const LinkClues& clues) {
  const LinkReport report = ParseLinkerOutput(output);
  std::vector<std::string> lines;
  if (report.empty()) return lines;
  std::set<std::string> missing;
  for (const LinkFunction& function : report.missing) missing.insert(function.name);
  // When functions are only doubled, no directory is listed and no library is opened.
  const std::map<std::string, LibraryHolding> holders =
      missing.empty() ? std::map<std::string, LibraryHolding>() : FindInLibraries(clues, missing);
  for (const LinkFunction& function : report.missing) {
    lines.push_back(MissingLine(function, clues, holders));
  }
  for (const LinkFunction& function : report.doubled) lines.push_back(DoubledLine(function, clues));
  return lines;
}

}  // namespace tolvex
