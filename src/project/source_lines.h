// Source lines of a project file: "file [flags]", where the file may be a
// wildcard pattern followed by a "-( name name )" list of names to leave out.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolvex {

struct LoadState;

// Appends the entries of the source line `text` to the project of `state`;
// false when it stopped the load (a "-(" list without its ")").
bool AddSourceLine(LoadState& state, const std::string& text);

// Takes a "-( ... )" list out of the flags of a wildcard line and returns
// its names (split at every single space); the flags keep what stood
// around it, trimmed. Flags without such a list stay as they are; nullopt
// when the list is not closed.
std::optional<std::vector<std::string>> TakeExclusions(std::string& flags);

}  // namespace tolvex
