// What the rooms below the settings see of one run: the console, the
// platform's rules, the quiet flag, the text of the build script, and
// whether the run has failed. The run's context is one; these rooms never
// need the rest of it.
#pragma once

#include <string>
#include <vector>

#include "os/platform.h"
#include "process/console.h"

namespace tolvex {

class RunState {
 public:
  explicit RunState(Console& console_in) : console(console_in) {}
  virtual ~RunState() = default;
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  virtual const Platform& platform() const = 0;
  virtual bool quiet() const = 0;
  // The script of create-script mode, and the variables it sets that a
  // file name may refer to.
  virtual std::string& script_text() = 0;
  virtual std::vector<std::string>& script_variables() = 0;

  Console& console;
  // Set by whatever ends the run in an error, so that MAIN exits with 1.
  bool failed = false;
  // Progress lines pause the build briefly, except in a parallel build.
  bool lPauses = true;
};

}  // namespace tolvex
