// The options of a project file (name=value lines) and their effects.
#pragma once

#include <string>

namespace tolvex {

struct LoadState;

// Applies the option `name` (already in lower case) with `value` (the text
// after the "=", untouched) to the project of `state`. `line` is the text
// for messages. False after a failure message.
bool ApplyProjectOption(LoadState& state, const std::string& name,
                        const std::string& value, const std::string& line);

}  // namespace tolvex
