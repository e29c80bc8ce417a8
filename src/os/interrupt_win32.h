// What the Win32 command runner tells the interruption handling about the
// tools it starts (interrupt_win32.cc): every tool joins one job object, so
// that an interruption ends the tools and whatever they started.
#pragma once

#include "os/windows_api.h"

namespace tolvex::os {

// True when tools must be started suspended and handed to WatchTool before
// they run: CatchInterrupts was called.
bool WatchesTools();
// Puts the suspended tool into the job (or ends it, when an interruption
// came already) and lets it run.
void WatchTool(const PROCESS_INFORMATION& process);

}  // namespace tolvex::os
