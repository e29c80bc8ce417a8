#include "engine/compiler_environment.h"

#include "engine/command_runner.h"
#include "engine/freshness.h"
#include "os/os.h"
#include "process/messages.h"
#include "process/run_state.h"

namespace tolvex {

namespace {

// Variables the compilers read for what they compile, whoever set them:
// the search paths (Harbour's and msvc's INCLUDE, gcc's CPATH family),
// Harbour's switches (HARBOURCMD, or CLIPPERCMD when that is empty), and
// what else gcc's driver and preprocessor read (where its programs are, the
// date __DATE__ gives, a second compile to compare, the dependency output).
constexpr const char* kSearchVariables[] = {
    "INCLUDE",           "CPATH",           "C_INCLUDE_PATH",        "CPLUS_INCLUDE_PATH",
    "HARBOURCMD",        "CLIPPERCMD",      "OBJC_INCLUDE_PATH",     "OBJCPLUS_INCLUDE_PATH",
    "GCC_EXEC_PREFIX",   "COMPILER_PATH",   "SOURCE_DATE_EPOCH",     "GCC_COMPARE_DEBUG",
    "DEPENDENCIES_OUTPUT", "SUNPRO_DEPENDENCIES"};

}  // namespace

std::string CompilerEnvironmentText(const HCompiler& comp) {
  std::string text = "COMPILER=" + comp.id + "\n";
  for (const auto& [name, value] : comp.aEnv) text += name + "=" + value + "\n";
  text += "\n";
  for (const char* name : kSearchVariables) {
    const std::string_view variable = name;
    if (variable == "CLIPPERCMD") continue;
    std::string value = os::GetEnv(name);
    // Harbour reads CLIPPERCMD only where HARBOURCMD is unset or empty.
    if (variable == "HARBOURCMD" && value.empty()) value = os::GetEnv("CLIPPERCMD");
    text += std::string(name) + "=" + value + "\n";
  }
  return text;
}

EnvPairs SetCompilerEnvironment(RunState& run, const HCompiler& comp, CommandRunner& runner,
                                Freshness& freshness) {
  EnvPairs saved;
  runner.SetVariable("COMPILER", comp.id);
  for (const auto& [name, value] : comp.aEnv) {
    saved.emplace_back(name, os::GetEnv(name));
    os::SetEnv(name, value);
    runner.SetVariable(name, value);
  }
  freshness.SetEnvironment(CompilerEnvironmentText(comp));
  if (comp.aEnv.empty() && comp.family == "msvc") {
    SHOWPROGRESS(run, "Error: Environment variables are absent in tolvex.ini", kProgressLine, {});
  }
  return saved;
}

void RestoreEnvironment(const EnvPairs& saved) {
  // Last saved first, so that a variable named twice gets its first value.
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
    if (it->second.empty()) {
      os::UnsetEnv(it->first);
    } else {
      os::SetEnv(it->first, it->second);
    }
  }
}

}  // namespace tolvex
