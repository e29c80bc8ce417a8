// The input form of the variable expanders' fuzz targets: the first line is
// the text to expand, each later line NAME=value a definition.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvex::fuzz {

struct VariableInput {
  std::string_view text;
  std::vector<std::pair<std::string, std::string>> definitions;
};

inline VariableInput ReadVariableInput(std::string_view input) {
  VariableInput read;
  std::size_t end = input.find('\n');
  read.text = input.substr(0, end);
  while (end != std::string_view::npos) {
    input.remove_prefix(end + 1);
    end = input.find('\n');
    std::string_view line = input.substr(0, end);
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    read.definitions.emplace_back(std::string(line.substr(0, equals)),
                                  std::string(line.substr(equals + 1)));
  }
  return read;
}

}  // namespace tolvex::fuzz
