// Interruption on POSIX systems: a handler for SIGINT, SIGTERM and SIGHUP
// that sends SIGTERM (SIGKILL the second time) to every running tool's
// process group. Tools run in sessions of their own, so the terminal's
// Ctrl-C never reaches them by itself. Everything the handler touches is
// a lock-free atomic.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "os/interrupt_posix.h"
#include "os/os.h"

namespace tolvex::os {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Tools at once, back-quoted ones included.
constexpr int kMaxTools = 1024;

bool caught = false;  // set once, before any tool runs
std::atomic<int> interrupts{0};
std::atomic<int> interrupting_signal{0};
std::atomic<pid_t> tools[kMaxTools];

// The group and the process itself: a child that has not called setsid yet
// has no group of its own, but holds the signal pending until exec.
void EndTool(pid_t pid, int signal_number) {
  ::kill(-pid, signal_number);
  ::kill(pid, signal_number);
}

int EndingSignal() { return interrupts.load() > 1 ? SIGKILL : SIGTERM; }

void OnInterrupt(int signal_number) {
  const int saved_errno = errno;
  interrupting_signal.store(signal_number);
  interrupts.fetch_add(1);
  const int ending = EndingSignal();
  for (std::atomic<pid_t>& tool : tools) {
    const pid_t pid = tool.load();
    if (pid > 0) EndTool(pid, ending);
  }
  errno = saved_errno;
}

sigset_t InterruptSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kSignals) sigaddset(&set, signal_number);
  return set;
}

}  // namespace

void CatchInterrupts() {
  if (caught) return;
  caught = true;
  struct sigaction action{};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : kSignals) ::sigaction(signal_number, &action, nullptr);
}

bool Interrupted() { return interrupts.load() > 0; }

void ExitInterrupted() {
  const int signal_number = interrupting_signal.load();
  ::signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);
}

ForkGuard::ForkGuard() : active_(caught) {
  if (!active_) return;
  sigset_t set = InterruptSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

ForkGuard::~ForkGuard() {
  if (active_) ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

sigset_t ForkGuard::ChildMask() const {
  if (active_) return saved_;
  sigset_t current;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &current);
  return current;
}

sigset_t ForkGuard::ChildDefaults() const {
  sigset_t set;
  if (active_) {
    set = InterruptSignals();
  } else {
    sigemptyset(&set);
  }
  sigaddset(&set, SIGPIPE);
  return set;
}

void WatchTool(pid_t pid) {
  if (!caught || pid <= 0) return;
  for (std::atomic<pid_t>& tool : tools) {
    pid_t empty = 0;
    if (tool.compare_exchange_strong(empty, pid)) break;
  }
  if (Interrupted()) EndTool(pid, EndingSignal());
}

void ForgetTool(pid_t pid) {
  if (!caught || pid <= 0) return;
  for (std::atomic<pid_t>& tool : tools) {
    pid_t watched = pid;
    if (tool.compare_exchange_strong(watched, 0)) return;
  }
}

}  // namespace tolvex::os
