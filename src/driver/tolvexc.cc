#include <string>
#include <vector>

#include "config/context.h"
#include "driver/command_line.h"
#include "driver/main.h"

int main(int argc, char** argv) {
  tolvex::StdoutConsole console;
  tolvex::Context ctx(tolvex::Platform::Host(), console);
  // TOLVEX_OPTIONS come first, so that the command line's own win.
  std::vector<std::string> arguments = tolvex::EnvironmentOptions();
  arguments.insert(arguments.end(), argv + (argc > 0 ? 1 : 0), argv + argc);
  return tolvex::MAIN(ctx, std::move(arguments));
}
