// Both expanders on any text, with environment and project variables that
// refer to each other and to themselves: no crash, no hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/context.h"
#include "os/os.h"
#include "project/variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool environment_ready = [] {
    tolvex::os::SetEnv("TVXA", "%TVXA%x");
    tolvex::os::SetEnv("TVXB", "y$TVXB");
    tolvex::os::SetEnv("TVXC", "%TVXA%$TVXB");
    return true;
  }();
  (void)environment_ready;

  std::string text(reinterpret_cast<const char*>(data), size);
  tolvex::CapturedConsole console;
  tolvex::Context ctx(tolvex::Platform::Host(), console);
  (void)tolvex::ENVVARSTRAN(ctx, text);

  tolvex::ProjectVariables vars = {{"A", "x$A"}, {"B", "$A$B"}, {"C", "c"}};
  (void)tolvex::PRJVARSTRAN(ctx, vars, text);
  ctx.settings.lCreateScr = true;
  (void)tolvex::PRJVARSTRAN(ctx, vars, text);
  return 0;
}
