// The environment variables a compiler needs while it builds.
#pragma once

#include <string>

#include "toolchain/compiler.h"

namespace tolvex {

class CommandRunner;
class Freshness;
class RunState;

// Sets the compiler's variables for the build's tools and returns their
// values before; the runner hears of each (a build script sets them too),
// and make mode of the environment the tools run in. Notes an "msvc"
// compiler that has none.
EnvPairs SetCompilerEnvironment(RunState& run, const HCompiler& comp, CommandRunner& runner,
                                Freshness& freshness);
// What make mode takes for the environment the compiler's tools run in: the
// compiler's variables, and the search-path variables as they are now.
std::string CompilerEnvironmentText(const HCompiler& comp);
// Puts the saved values back; a variable that was empty before is unset.
void RestoreEnvironment(const EnvPairs& saved);

}  // namespace tolvex
