// What the POSIX command runner tells the interruption handling about the
// tools it starts (interrupt_posix.cc), so that an interruption can end
// each tool's whole process group.
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace tolvex::os {

// Holds the interrupting signals back while a tool is forked and made
// known, so that none is lost in between; does nothing until
// CatchInterrupts was called.
class ForkGuard {
 public:
  ForkGuard();
  ~ForkGuard();
  ForkGuard(const ForkGuard&) = delete;
  ForkGuard& operator=(const ForkGuard&) = delete;
  // For the child: the signal mask from before the guard, and the signals
  // that act by default there (SIGPIPE, and the interrupting ones once they
  // are caught here), as they did before CatchInterrupts.
  sigset_t ChildMask() const;
  sigset_t ChildDefaults() const;

 private:
  bool active_ = false;
  sigset_t saved_;
};

// The descriptor on which a tool's start tells the watchdog its process id
// (one int32_t, in one send), or -1 when there is no watchdog. Closes on
// exec.
int WatchdogSocket();
// A tool just forked (its own session leader, or about to become one); an
// interruption that came already ends it at once. `watchdog_told`: the
// child itself has told the watchdog before it could exec.
void WatchTool(pid_t pid, bool watchdog_told = false);
// The tool has been waited for.
void ForgetTool(pid_t pid);

}  // namespace tolvex::os
