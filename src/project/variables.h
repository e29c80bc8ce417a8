// Expansion of environment references (%NAME%, $NAME) and project variables.
#pragma once

#include <string>
#include <string_view>

#include "project/project.h"

namespace tolvex {

struct Context;

// Expansion stops after this many replacements, so that a value that refers
// to itself cannot make it repeat without end.
constexpr int kMaxReplacements = 1000;

std::string ENVVARSTRAN(Context& ctx, std::string_view text);
std::string PRJVARSTRAN(const Context& ctx, const ProjectVariables& vars,
                        std::string_view text);

}  // namespace tolvex
