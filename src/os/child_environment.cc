/*
 * Builds a program's variable list in two passes: the current entries are filtered against the
 * changes, then the changes that carry a value are appended. Both passes compare names through one
 * helper, so the same case rule decides what is dropped and which of several changes to one name
 * counts.
 */
#include "os/child_environment.h"

namespace tolvex::os {

namespace {

bool SameName(std::string_view a, std::string_view b, bool fold_case) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (fold_case) {
      if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
      if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    }
    if (x != y) return false;
  }
  return true;
}

// The name of a "NAME=value" entry; a leading "=" belongs to the name.
std::string_view NameOf(std::string_view entry) {
  // Starting at index 1 makes "=C:=C:\dir" give the name "=C:".
  const std::size_t equals = entry.find('=', 1);
  return equals == std::string_view::npos ? entry : entry.substr(0, equals);
}

}  // namespace

std::vector<std::string> MergeEnvironment(const std::vector<std::string_view>& current,
                                          const ChildEnvironment& changes, bool fold_case) {
  auto changed = [&](std::string_view name) {
    for (const EnvSetting& change : changes) {
      if (SameName(change.name, name, fold_case)) return true;
    }
    return false;
  };
  std::vector<std::string> merged;
  merged.reserve(current.size() + changes.size());
  for (std::string_view entry : current) {
    if (!changed(NameOf(entry))) merged.emplace_back(entry);
  }
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const EnvSetting& change = changes[i];
    // A removal adds nothing, yet it still counts in the scan below: A set to 1 and later removed
    // stays out.
    if (!change.value) continue;
    bool overridden = false;
    for (std::size_t j = i + 1; j < changes.size() && !overridden; ++j) {
      overridden = SameName(changes[j].name, change.name, fold_case);
    }
    if (!overridden) merged.push_back(change.name + "=" + *change.value);
  }
  return merged;
}

}  // namespace tolvex::os
