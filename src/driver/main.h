// The entry point: one command line, one build.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tolvex {

struct Context;

// Returns the exit status: 0, or 1 when the run ended in an error. The
// first `environment_words` arguments came from TOLVEX_OPTIONS.
int MAIN(Context& ctx, std::vector<std::string> arguments, std::size_t environment_words = 0);

}  // namespace tolvex
