#include <string>
#include <vector>

#include "config/context.h"
#include "driver/main.h"

int main(int argc, char** argv) {
  tolvex::StdoutConsole console;
  tolvex::Context ctx(tolvex::Platform::Host(), console);
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return tolvex::MAIN(ctx, std::move(arguments));
}
