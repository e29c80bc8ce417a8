// The whole state of one run, created by MAIN and passed down by reference:
// the global build settings, the registries and the console.
#pragma once

#include "config/settings.h"
#include "process/console.h"
#include "process/run_state.h"
#include "toolchain/compiler.h"
#include "toolchain/guilib.h"

namespace tolvex {

struct Context : RunState {
  Context(const Platform& platform, Console& console_in)
      : RunState(console_in), settings(platform) {}

  Settings settings;
  CompilerRegistry compilers;
  GuilibRegistry guilibs;

  const Platform& platform() const override { return settings.platform; }
  bool quiet() const override { return settings.lQuiet; }
  std::string& script_text() override { return settings.cScript; }
  std::vector<std::string>& script_variables() override { return settings.aScriptVars; }
};

}  // namespace tolvex
