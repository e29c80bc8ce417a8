// Runs one tool with its whole console output captured.
#pragma once

#include <optional>
#include <string>

namespace tolvex {

// Result: 0 when the tool started; 1, 2 or 3 (os::RunStatus) when not.
// `output` is assigned only when the tool started; with `file` given, the
// output goes to that file instead.
int RUNCONSOLEAPP(const std::string& command, const std::string* file,
                  std::optional<std::string>* output);
int RUNAPP(const std::string& command, std::optional<std::string>& output);

}  // namespace tolvex
