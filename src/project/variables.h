// Expansion of project variables; environment references are expanded by
// process/environment_variables.h, within the same bounds.
#pragma once

#include <string>
#include <string_view>

#include "process/environment_variables.h"
#include "project/project.h"

namespace tolvex {

struct Context;

// In create-script mode every reference becomes the script's own reference
// to the variable, resolved when the script runs.
std::string PRJVARSTRAN(const Context& ctx, const ProjectVariables& vars,
                        std::string_view text);
// The values of the variables themselves, in every mode: for what the
// build reads now, such as the directory a wildcard lists.
std::string PRJVARVALUES(const ProjectVariables& vars, std::string_view text);

}  // namespace tolvex
