#include <string>
#include <vector>

#include "config/context.h"
#include "driver/command_line.h"
#include "driver/main.h"
#include "os/os.h"

// An interruption ends the running tools and the program only once what
// they half wrote is gone; one that came while no tool ran ends it here.
int main(int argc, char** argv) {
  tolvex::os::CatchInterrupts();
  tolvex::StdoutConsole console;
  tolvex::Context ctx(tolvex::Platform::Host(), console);
  // TOLVEX_OPTIONS come first, so that the command line's own win.
  std::vector<std::string> arguments = tolvex::EnvironmentOptions();
  const std::size_t environment_words = arguments.size();
  arguments.insert(arguments.end(), argv + (argc > 0 ? 1 : 0), argv + argc);
  const int status = tolvex::MAIN(ctx, std::move(arguments), environment_words);
  console.EndOpenLine(ctx.platform().cLineEnd);
  if (tolvex::os::Interrupted()) tolvex::os::ExitInterrupted();
  return status;
}
