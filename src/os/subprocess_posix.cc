// Placeholder until the POSIX command runner is built.
#include "os/os.h"
namespace tolvex::os {
RunStatus RunCommand(const std::string&, const std::function<void(std::string_view)>&, int*) {
  return kRunNotStarted;
}
}  // namespace tolvex::os
