// The environment variables a compiler needs while it builds.
#pragma once

#include <string>

#include "toolchain/compiler.h"

namespace tolvex {

struct BuildRun;

// Saves and sets the compiler's variables (and writes them to the script in
// create-script mode); notes an "msvc" compiler that has none.
void SetCompilerEnvironment(BuildRun& run);
// What make mode takes for the environment the compiler's tools run in: the
// compiler's variables, and the search-path variables as they are now.
std::string CompilerEnvironmentText(const HCompiler& comp);
// Puts the saved values back; a variable that was empty before is unset.
void RestoreEnvironment(const EnvPairs& saved);

}  // namespace tolvex
