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
std::string PRJVARSTRAN(const Context& ctx, const ProjectVariables& vars,
                        std::string_view text);

}  // namespace tolvex
