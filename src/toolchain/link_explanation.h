// A failed link explained in Harbour's terms: for each Harbour function the
// linker found defined nowhere, the sources that call it and the library
// that holds it (read from the libraries' indexes); for each one defined
// twice, the two sources.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvex {

// What the plan knows of a link that the linker's output does not say.
struct LinkClues {
  // The directories the link takes libraries from, in its order: Harbour's
  // library directory, the GUI library's, libspath.
  std::vector<std::string> library_dirs;
  // The file of a library named "x": prefix + "x" + suffix ("libx.a",
  // "x.lib").
  std::string library_prefix;
  std::string library_suffix;
  // The libraries the link names, as the project names them.
  std::vector<std::string> linked;
  // Each object the link names, with the project source it was made from.
  std::vector<std::pair<std::string, std::string>> objects;
  char separator = '/';
  // Names that differ only in case are one file (on Windows).
  bool fold_case = false;
};

// The library that holds a function: its name (as libs= names it) and file.
struct LibraryHolding {
  std::string name;
  std::string file;
};

// For each function of `functions` (Harbour names: "HS_CREATE") that a
// library in the clues' directories defines, the first such library in the
// link's order. Each library's index is read once; a library of the same
// name in a later directory is not read, as the link would not take it.
std::map<std::string, LibraryHolding> FindInLibraries(const LinkClues& clues,
                                                      const std::set<std::string>& functions);

// The project source that the module the linker names was made from: the
// object the link names, else the object of the same file name, else a
// source of the same stem; else the module's own file name.
std::string SourceOfLinkModule(const std::string& module, const LinkClues& clues);

// The lines that explain a failed link's output, one per Harbour function
// missing or defined twice; none when the output names no Harbour function
// (and then no library is read).
std::vector<std::string> ExplainFailedLink(std::string_view output, const LinkClues& clues);

}  // namespace tolvex
