// Placeholder until the command line is built: prints the usage text.
#include "driver/main.h"

#include "config/context.h"

namespace tolvex {

int MAIN(Context& ctx, std::vector<std::string>) {
  std::string usage = kUsageTitle;
  for (const std::string& line : ctx.settings.aHelp) usage += ctx.platform().cLineEnd + line;
  ctx.console.Write(usage);
  return 0;
}

}  // namespace tolvex
