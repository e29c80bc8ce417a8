// Runs a program under test with the system's own calls (fork and exec on
// POSIX, CreateProcess on Windows), so that a fault in the project's own
// process code cannot hide from the tests that use it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/sandbox.h"

namespace tolvex::testing {

// The variables to change for the run: a value, or nullopt to unset one.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Runs `program` with `args` in `cwd`, the test's environment with
// `changes` applied, standard input from the null device, standard output
// and standard error into one pipe, read whole.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const EnvironmentChanges& changes, const std::string& cwd,
                     const StartOptions& start);

}  // namespace tolvex::testing
