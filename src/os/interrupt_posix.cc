// Interruption on POSIX systems: a handler for SIGINT, SIGTERM and SIGHUP
// that sends SIGTERM (SIGKILL the second time) to every running tool's
// process group. Tools run in sessions of their own, so the terminal's
// Ctrl-C never reaches them by itself, and a tool cannot read the terminal.
// Everything the handler touches is a lock-free atomic.
//
// A kill that the handler never sees (SIGKILL to Tolvex's process group, as
// a cancelled CI job sends) would leave those sessions running, so a small
// watchdog process, forked before any tool or thread and in a session of
// its own, is told each tool's group as it starts and ends; once Tolvex is
// gone, however it went, the watchdog's end of the socket reads end of file
// and it kills the groups still known. A run that ends by itself closes its
// end and reaps the watchdog on the way out, so that no zombie is left for a
// subreaper or an init that does not reap; only a run killed outright leaves
// the watchdog, for as long as it takes to end the groups.
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "os/interrupt_posix.h"
#include "os/os.h"

namespace tolvex::os {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Tools at once, back-quoted ones included.
constexpr int kMaxTools = 1024;

bool caught = false;  // set once, before any tool runs
// Which of kSignals are handled here; one inherited as ignored stays so,
// in Tolvex and in its tools (nohup).
bool handled[std::size(kSignals)] = {};
std::atomic<int> interrupts{0};
std::atomic<int> interrupting_signal{0};
std::atomic<pid_t> tools[kMaxTools];
int watchdog = -1;  // Tolvex's end of the socket to the watchdog
pid_t watchdog_pid = -1;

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

sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    if (handled[i]) sigaddset(&set, kSignals[i]);
  }
  return set;
}

// --- The watchdog ------------------------------------------------------
// Records are one pid each: positive when the tool's group starts, negative
// when it has ended. A socket of packets keeps each record whole, and
// writing to it when the watchdog is gone gives an error, not SIGPIPE.

void CloseAllBut(int keep) {
  for (int fd = 0; fd < keep; ++fd) ::close(fd);
#ifdef __linux__
  if (::close_range(static_cast<unsigned>(keep) + 1, ~0U, 0) == 0) return;
#endif
  for (int fd = keep + 1; fd < 1024; ++fd) ::close(fd);
}

[[noreturn]] void WatchdogMain(int socket) {
  ::setsid();  // neither the terminal's signals nor a kill of the group
  CloseAllBut(socket);
  if (::chdir("/") != 0) {
    // Only so that it holds no directory; it works as well without.
  }
  static pid_t groups[kMaxTools];
  while (true) {
    std::int32_t record = 0;
    const ssize_t got = ::recv(socket, &record, sizeof record, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got != static_cast<ssize_t>(sizeof record)) break;
    const pid_t find = record > 0 ? 0 : -record;
    const pid_t put = record > 0 ? record : 0;
    for (pid_t& group : groups) {
      if (group == find) {
        group = put;
        break;
      }
    }
  }
  for (pid_t group : groups) {
    if (group > 0) EndTool(group, SIGKILL);
  }
  ::_exit(0);
}

// The watchdog reads Tolvex's end of the socket closing as Tolvex's end:
// it ends the groups still known (none, after a run that waited for its
// tools) and exits at once, and is reaped here.
void EndWatchdog() {
  if (watchdog < 0) return;
  ::close(watchdog);
  watchdog = -1;
  while (::waitpid(watchdog_pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  watchdog_pid = -1;
}

void StartWatchdog() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    WatchdogMain(ends[1]);
  }
  ::close(ends[1]);
  if (pid < 0) {
    ::close(ends[0]);
    return;
  }
  watchdog = ends[0];
  watchdog_pid = pid;
  std::atexit(EndWatchdog);
}

void TellWatchdog(pid_t record) {
  if (watchdog < 0) return;
  const std::int32_t bytes = static_cast<std::int32_t>(record);
  while (::send(watchdog, &bytes, sizeof bytes, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

}  // namespace

void CatchInterrupts() {
  if (caught) return;
  caught = true;
  StartWatchdog();
  struct sigaction action{};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction inherited{};
    ::sigaction(kSignals[i], nullptr, &inherited);
    if (inherited.sa_handler == SIG_IGN) continue;
    handled[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

bool Interrupted() { return interrupts.load() > 0; }

void ExitInterrupted() {
  const int signal_number = interrupting_signal.load();
  EndWatchdog();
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
  sigset_t set = HandledSignals();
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
    set = HandledSignals();
  } else {
    sigemptyset(&set);
  }
  sigaddset(&set, SIGPIPE);
  return set;
}

int WatchdogSocket() { return watchdog; }

void WatchTool(pid_t pid, bool watchdog_told) {
  if (!caught || pid <= 0) return;
  if (!watchdog_told) TellWatchdog(pid);
  for (std::atomic<pid_t>& tool : tools) {
    pid_t empty = 0;
    if (tool.compare_exchange_strong(empty, pid)) break;
  }
  if (Interrupted()) EndTool(pid, EndingSignal());
}

void ForgetTool(pid_t pid) {
  if (!caught || pid <= 0) return;
  TellWatchdog(-pid);
  for (std::atomic<pid_t>& tool : tools) {
    pid_t watched = pid;
    if (tool.compare_exchange_strong(watched, 0)) return;
  }
}

}  // namespace tolvex::os
