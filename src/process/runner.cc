#include "process/runner.h"

#include "os/os.h"
#include "util/paths.h"

namespace tolvex {

int RUNCONSOLEAPP(const std::string& command, const std::string* file,
                  std::optional<std::string>* output, int* exit_code) {
  // Collected whole, so that nothing is assigned or written for a tool that
  // did not start.
  std::string collected;
  const bool keep = file != nullptr || output != nullptr;
  os::RunStatus status = os::RunCommand(command, [&](std::string_view chunk) {
    if (keep) collected.append(chunk);
  }, exit_code);
  if (status != os::kRunStarted) return status;
  if (file) {
    WriteWholeFile(*file, collected);
  } else if (output) {
    *output = std::move(collected);
  }
  return os::kRunStarted;
}

int RUNAPP(const std::string& command, std::optional<std::string>& output, int* exit_code) {
  return RUNCONSOLEAPP(command, nullptr, &output, exit_code);
}

}  // namespace tolvex
