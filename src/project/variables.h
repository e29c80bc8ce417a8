// Expansion of environment references (%NAME%, $NAME) and project variables.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "project/project.h"

namespace tolvex {

struct Context;

// Expansion stops after this many replacements, so that a value that refers
// to itself cannot make it repeat without end.
constexpr int kMaxReplacements = 1000;
// It also stops before a replacement would make the text longer than it was
// by more than this many bytes: a long value that refers to itself would
// otherwise be copied in a thousand times. No command line needs more.
constexpr std::size_t kMaxExpansionGrowth = 64 * 1024;

std::string ENVVARSTRAN(Context& ctx, std::string_view text);
// In create-script mode every reference becomes the script's own reference
// to the variable, resolved when the script runs.
std::string PRJVARSTRAN(const Context& ctx, const ProjectVariables& vars,
                        std::string_view text);
// The values of the variables themselves, in every mode: for what the
// build reads now, such as the directory a wildcard lists.
std::string PRJVARVALUES(const ProjectVariables& vars, std::string_view text);

}  // namespace tolvex
