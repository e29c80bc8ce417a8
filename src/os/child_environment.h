// The environment one tool gets: Tolvex's own with a few variables set or
// removed for that tool alone; Tolvex's environment is not changed, so that
// tools started at once from several threads each get their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex::os {

// A variable set to a value, or removed (nullopt).
struct EnvSetting {
  std::string name;
  std::optional<std::string> value;
  bool operator==(const EnvSetting&) const = default;
};
using ChildEnvironment = std::vector<EnvSetting>;

// The "NAME=value" entries of `current` with the changes made: an entry
// whose name a change names goes (names compared without case when
// `fold_case`, as Windows does), and each change with a value is added at
// the end, the last of one name winning. An entry with no "=" past its
// first character (Windows' "=C:=C:\\dir" entries have theirs further on)
// is kept as it is.
std::vector<std::string> MergeEnvironment(const std::vector<std::string_view>& current,
                                          const ChildEnvironment& changes, bool fold_case);

}  // namespace tolvex::os
