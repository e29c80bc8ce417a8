/*
 * Passes writes, the pause and the terminal test on to the os layer.
 */
#include "process/console.h"

#include "os/os.h"

namespace tolvex {

void Console::EndOpenLine(std::string_view line_end) {
  // Output that is not a terminal gets no added line end here.
  if (!line_open_ || !IsTerminal()) return;
  Write(line_end);
}

StdoutConsole::StdoutConsole() { os::SetStdoutBinary(); }
StdoutConsole::~StdoutConsole() = default;
void StdoutConsole::Write(std::string_view bytes) {
  os::WriteStdout(bytes);
  Wrote(bytes);
}
void StdoutConsole::Pause() { os::PauseOrKey(50); }
bool StdoutConsole::IsTerminal() const { return os::StdoutIsTerminal(); }

}  // namespace tolvex
