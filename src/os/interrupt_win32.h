// What the Win32 command runner tells the interruption handling about the
// tools it starts (interrupt_win32.cc): every tool joins one job object, so
// that an interruption, or the end of Tolvex itself, ends the tools and
// whatever they started.
#pragma once

#include "os/windows_api.h"

namespace tolvex::os {

// Puts the tool, started suspended, into the job (or ends it, when an
// interruption came already) and lets it run.
void WatchTool(const PROCESS_INFORMATION& process);

// The console control handler that CatchInterrupts installs: it marks the
// run interrupted and ends every tool. Tests call it for the events that
// cannot be sent to a console under Wine (Ctrl-Break).
BOOL WINAPI HandleConsoleEvent(DWORD event);

}  // namespace tolvex::os
