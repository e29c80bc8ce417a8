#include "process/console.h"

#include "os/os.h"

namespace tolvex {

StdoutConsole::StdoutConsole() { os::SetStdoutBinary(); }
StdoutConsole::~StdoutConsole() = default;
void StdoutConsole::Write(std::string_view bytes) { os::WriteStdout(bytes); }
void StdoutConsole::Pause() { os::PauseOrKey(50); }
bool StdoutConsole::IsTerminal() const { return os::StdoutIsTerminal(); }

}  // namespace tolvex
