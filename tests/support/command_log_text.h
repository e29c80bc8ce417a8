// The text of make mode's command log with the stamps (times and sizes) of
// targets, sources and headers taken out, for tests that compare the files
// two builds leave: the stamps differ from build to build, the commands,
// include lines and header paths must not.
#pragma once

#include <string>

#include "engine/command_log.h"

namespace tolvex::testing {

inline std::string WithoutSourceTimes(const std::string& log) {
  std::string text;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    // Fields 4 and 5 are the target's and the source's stamps; a field
    // "@time:size:path" is a header's.
    std::size_t field_start = 0;
    for (int field = 1;; ++field) {
      std::size_t tab = line.find('\t', field_start);
      std::string value = line.substr(field_start, tab == std::string::npos ? tab : tab - field_start);
      if (field == 4 || (field == 5 && value != "-")) {
        value = "<stamp>";
      } else if (field > 5 && !value.empty() && value[0] == '@') {
        const std::size_t colon = value.find(':', value.find(':') + 1);
        value = "@<stamp>" + value.substr(colon);
      }
      text += value;
      if (tab == std::string::npos) break;
      text += '\t';
      field_start = tab + 1;
    }
    if (end < log.size()) text += '\n';
    start = end + 1;
  }
  return text;
}

// What the log says, whatever order its lines were appended in: its live
// entries, sorted, without stamps.
inline std::string LiveEntriesWithoutStamps(const std::string& log) {
  CommandLog parsed;
  if (!parsed.Parse(log)) return log;
  return WithoutSourceTimes(parsed.Serialize());
}

}  // namespace tolvex::testing
