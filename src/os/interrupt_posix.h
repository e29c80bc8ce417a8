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

// A tool just forked (its own session leader, or about to become one); an
// interruption that came already ends it at once.
void WatchTool(pid_t pid);
// The tool has been waited for.
void ForgetTool(pid_t pid);

}  // namespace tolvex::os
