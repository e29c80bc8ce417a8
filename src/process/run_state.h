// What the rooms below the settings see of one run: the console, the
// platform's rules, the quiet flag and the text of the build script. The
// run's context is one; these rooms never need the rest of it. Whether the
// run failed is not kept here: each step of the run returns it, and MAIN
// alone turns it into the exit status.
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
  // Progress lines pause the build briefly, except in a parallel build;
  // MAIN decides it with the run's mode.
  bool lPauses = true;
};

}  // namespace tolvex
