// The whole state of one run, created by MAIN and passed down by reference:
// the global build settings, the registries and the console.
#pragma once

#include "config/settings.h"
#include "process/console.h"
#include "toolchain/compiler.h"
#include "toolchain/guilib.h"

namespace tolvex {

struct Context {
  Context(const Platform& platform, Console& console_in)
      : settings(platform), console(console_in) {}

  Settings settings;
  CompilerRegistry compilers;
  GuilibRegistry guilibs;
  Console& console;
  // Set by whatever ends the run in an error, so that MAIN exits with 1.
  bool failed = false;
  // Progress lines pause the build briefly, except in a parallel build.
  bool lPauses = true;

  const Platform& platform() const { return settings.platform; }
};

}  // namespace tolvex
