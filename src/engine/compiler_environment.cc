#include "engine/compiler_environment.h"

#include "engine/build_run.h"
#include "engine/make_state.h"
#include "os/os.h"
#include "engine/step_runner.h"

namespace tolvex {

namespace {

// Variables the compilers read their search paths from, whoever set them.
constexpr const char* kSearchVariables[] = {"INCLUDE", "CPATH", "C_INCLUDE_PATH",
                                            "CPLUS_INCLUDE_PATH"};

}  // namespace

std::string CompilerEnvironmentText(const HCompiler& comp) {
  std::string text = "COMPILER=" + comp.id + "\n";
  for (const auto& [name, value] : comp.aEnv) text += name + "=" + value + "\n";
  text += "\n";
  for (const char* name : kSearchVariables) text += std::string(name) + "=" + os::GetEnv(name) + "\n";
  return text;
}

void SetCompilerEnvironment(BuildRun& run) {
  const HCompiler& comp = run.comp;
  run.runner.SetVariable(run, "COMPILER", comp.id);
  for (const auto& [name, value] : comp.aEnv) {
    run.saved_env.emplace_back(name, os::GetEnv(name));
    os::SetEnv(name, value);
    run.runner.SetVariable(run, name, value);
  }
  if (run.make) run.make->SetEnvironment(CompilerEnvironmentText(comp));
  if (comp.aEnv.empty() && run.IsFamily("msvc")) {
    run.Progress("Error: Environment variables are absent in tolvex.ini");
  }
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
