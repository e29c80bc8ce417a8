// The text of make mode's command log with the sources' times taken out,
// for tests that compare the files two builds leave: the times differ from
// build to build, the commands and include lines must not.
#pragma once

#include <string>

namespace tolvex::testing {

inline std::string WithoutSourceTimes(const std::string& log) {
  std::string text;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    const std::size_t first = line.find('\t');
    const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second != std::string::npos) {
      const std::size_t third = line.find('\t', second + 1);
      line.replace(second + 1, third == std::string::npos ? std::string::npos : third - second - 1,
                   "<time>");
    }
    text += line;
    if (end < log.size()) text += '\n';
    start = end + 1;
  }
  return text;
}

}  // namespace tolvex::testing
