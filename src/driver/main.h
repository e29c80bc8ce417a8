// The entry point: one command line, one build.
#pragma once

#include <string>
#include <vector>

namespace tolvex {

struct Context;

// Returns the exit status: 0, or 1 when the run ended in an error.
int MAIN(Context& ctx, std::vector<std::string> arguments);

}  // namespace tolvex
