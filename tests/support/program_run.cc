#include "support/program_run.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <termios.h>
#include <unistd.h>
extern char** environ;
#endif

namespace tolvex::testing {

namespace {

// The longest a run of the program may take, below the black-box cases'
// limit of ctest (120 s).
constexpr int kGiveUpSeconds = 100;

#ifdef _WIN32
bool SameName(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}
#else
bool SameName(const std::string& a, const std::string& b) { return a == b; }
#endif

// "NAME=value" entries of the test's own environment, changed.
std::vector<std::string> Environment(const EnvironmentChanges& changes) {
  std::vector<std::string> entries;
#ifdef _WIN32
  char* block = GetEnvironmentStringsA();
  for (const char* entry = block; *entry != '\0'; entry += std::char_traits<char>::length(entry) + 1) {
    if (*entry != '=') entries.emplace_back(entry);  // "=C:=C:\\" entries are the drives' own
  }
  FreeEnvironmentStringsA(block);
#else
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
#endif
  for (const auto& [name, value] : changes) {
    std::erase_if(entries, [&name](const std::string& entry) {
      return SameName(entry.substr(0, entry.find('=')), name);
    });
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

#ifdef _WIN32
// One argument as the child's command-line splitter reads it back.
std::string QuoteArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') quoted.append(backslashes * 2 + 1, '\\');
    else quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

// What the thread that reads the program's output shares with the wait:
// whichever lets go of it last frees it.
struct PipeReader {
  HANDLE pipe = nullptr;
  std::mutex mutex;
  std::string output;
};

// Reads the pipe to its end of file (or until its read is cancelled), then
// closes it.
DWORD WINAPI ReadPipe(void* handed) {
  const std::shared_ptr<PipeReader> reader = *static_cast<std::shared_ptr<PipeReader>*>(handed);
  delete static_cast<std::shared_ptr<PipeReader>*>(handed);
  char chunk[16384];
  DWORD got = 0;
  while (ReadFile(reader->pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) {
    std::lock_guard<std::mutex> lock(reader->mutex);
    reader->output.append(chunk, got);
  }
  CloseHandle(reader->pipe);
  return 0;
}

DWORD MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
}

// How long an ended program, or a woken reader, is given to be gone.
constexpr DWORD kEndingMilliseconds = 10000;

RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& environment, const std::string& cwd,
              const StartOptions& start) {
  std::string command = QuoteArgument(program);
  for (const std::string& arg : args) command += " " + QuoteArgument(arg);
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  std::vector<char> block;
  for (const std::string& entry : environment) {
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back('\0');
  }
  block.push_back('\0');

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) throw std::runtime_error("no pipe");
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  PROCESS_INFORMATION process{};
  // Under Wine a new process now and then dies while it is set up, before
  // any of its code runs (ERROR_INTERNAL_ERROR): that start is tried again.
  BOOL created = FALSE;
  for (int attempt = 0; attempt < 3 && !created; ++attempt) {
    created = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE,
                             block.data(), cwd.c_str(), &startup, &process);
    if (!created && GetLastError() != ERROR_INTERNAL_ERROR) break;
  }
  CloseHandle(write_end);
  if (!created) {
    CloseHandle(read_end);
    throw std::runtime_error("tolvexc did not start: " + command);
  }
  CloseHandle(process.hThread);
  if (start.started) start.started(static_cast<long>(process.dwProcessId));
  // Until the pipe's end of file and the program's end, but no longer than
  // the bound: a program that hangs, or leaves something holding its
  // output, is ended and the case fails naming what it waited for, well
  // before ctest's limit. The pipe is read on a thread of its own, which
  // the wait can give up on.
  auto reader = std::make_shared<PipeReader>();
  reader->pipe = read_end;
  auto* handed = new std::shared_ptr<PipeReader>(reader);
  HANDLE thread = CreateThread(nullptr, 0, ReadPipe, handed, 0, nullptr);
  if (thread == nullptr) {
    delete handed;
    CloseHandle(read_end);
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    throw std::runtime_error("no thread to read the output of " + command);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kGiveUpSeconds);
  const bool output_ended = WaitForSingleObject(thread, MillisecondsLeft(deadline)) == WAIT_OBJECT_0;
  const bool program_ended =
      WaitForSingleObject(process.hProcess, output_ended ? MillisecondsLeft(deadline) : 0) ==
      WAIT_OBJECT_0;
  if (!output_ended || !program_ended) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, kEndingMilliseconds);
    CloseHandle(process.hProcess);
    // The reader may be held in ReadFile by something else that has the
    // pipe: it is woken, and left to end on its own if it cannot be.
    CancelSynchronousIo(thread);
    WaitForSingleObject(thread, kEndingMilliseconds);
    CloseHandle(thread);
    const char* what = !program_ended ? (output_ended ? "still running, its output pipe closed"
                                                      : "still running")
                                      : "ended, but its output pipe still held";
    std::lock_guard<std::mutex> lock(reader->mutex);
    throw std::runtime_error(command + ": " + what + " " + std::to_string(kGiveUpSeconds) +
                             " s after it started; its output so far:\n" + reader->output);
  }
  CloseHandle(thread);
  RunResult result;
  {
    std::lock_guard<std::mutex> lock(reader->mutex);
    result.output = std::move(reader->output);
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  result.exit_code = static_cast<int>(code);
  result.wait_status = static_cast<int>(code);
  return result;
}
#else
// Only calls that are safe after fork in a program with threads.
[[noreturn]] void ExecChild(const char* program, char* const* argv, char* const* envp,
                            const char* cwd, int output, const StartOptions& start) {
  if (start.own_group) ::setpgid(0, 0);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signal_number : start.ignored_signals) ::signal(signal_number, SIG_IGN);
  const int null_fd = ::open("/dev/null", O_RDONLY);
  if (null_fd < 0 || ::dup2(null_fd, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(output, 2) < 0 ||
      ::chdir(cwd) != 0) {
    ::_exit(127);
  }
  if (start.user >= 0) {
    const auto id = static_cast<uid_t>(start.user);
    if (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(id)) != 0 || ::setuid(id) != 0) {
      ::_exit(127);
    }
  }
  // Last, once the descriptors of the set-up are no longer needed.
  if (start.open_files > 0) {
    const rlimit limit{static_cast<rlim_t>(start.open_files), static_cast<rlim_t>(start.open_files)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  ::execve(program, argv, envp);
  ::_exit(127);
}

// What the subreaper harness writes to its report pipe: the program's
// process id as soon as it runs, then how it ended and what it left.
struct HarnessReport {
  pid_t pid = 0;
  int wait_status = 0;
  int orphans = 0;
  bool complete = false;
};

// Long past anything that works on a loaded machine, well before ctest's
// limit: an orphan that has not ended by then ends the harness (SIGALRM).
constexpr unsigned kOrphanGiveUpSeconds = 30;
// The harness: a subreaper that starts the program, reaps it, then reaps
// every process handed to it until none is left. Only calls that are safe
// after fork in a program with threads.
[[noreturn]] void HarnessChild(const char* program, char* const* argv, char* const* envp,
                               const char* cwd, int output, int report, const StartOptions& start) {
#ifdef __linux__
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) ::_exit(126);
#else
  ::_exit(126);
#endif
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report);
    ExecChild(program, argv, envp, cwd, output, start);
  }
  ::close(output);
  if (pid < 0) ::_exit(126);
  if (::write(report, &pid, sizeof pid) != sizeof pid) ::_exit(126);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) ::_exit(126);
  }
  ::alarm(kOrphanGiveUpSeconds);
  int orphans = 0;
  while (true) {
    const pid_t orphan = ::waitpid(-1, nullptr, 0);
    if (orphan > 0) ++orphans;
    else if (errno != EINTR) break;
  }
  const int ended[2] = {status, orphans};
  if (::write(report, ended, sizeof ended) != sizeof ended) ::_exit(126);
  ::_exit(0);
}

bool ReadAll(int fd, void* into, std::size_t size) {
  char* at = static_cast<char*>(into);
  while (size > 0) {
    const ssize_t got = ::read(fd, at, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

RunResult Run(const std::string& program, const std::vector<std::string>& args,
              std::vector<std::string> environment, const std::string& cwd,
              const StartOptions& start) {
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv = Pointers(words);
  std::vector<char*> envp = Pointers(environment);
  int fds[2];
  if (start.terminal) {
    // The terminal's side the test reads, and the side the program writes.
    fds[0] = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fds[0] < 0 || ::grantpt(fds[0]) != 0 || ::unlockpt(fds[0]) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    fds[1] = ::open(::ptsname(fds[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios modes{};
    if (fds[1] < 0 || ::tcgetattr(fds[1], &modes) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    ::tcsetattr(fds[1], TCSANOW, &modes);
  } else if (::pipe2(fds, O_CLOEXEC) != 0) {
    throw std::runtime_error("no pipe");
  }
  int report[2] = {-1, -1};
  if (start.subreaper && ::pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    if (start.subreaper) {
      ::close(report[0]);
      HarnessChild(program.c_str(), argv.data(), envp.data(), cwd.c_str(), fds[1], report[1],
                   start);
    }
    ExecChild(program.c_str(), argv.data(), envp.data(), cwd.c_str(), fds[1], start);
  }
  ::close(fds[1]);
  if (start.subreaper) ::close(report[1]);
  if (child < 0) {
    ::close(fds[0]);
    if (start.subreaper) ::close(report[0]);
    throw std::runtime_error("cannot fork for " + program);
  }
  HarnessReport harness;
  pid_t pid = child;
  if (start.subreaper) {
    if (!ReadAll(report[0], &harness.pid, sizeof harness.pid)) {
      ::close(report[0]);
      ::close(fds[0]);
      ::waitpid(child, nullptr, 0);
      throw std::runtime_error("the subreaper harness did not start " + program);
    }
    pid = harness.pid;
  }
  if (start.started) start.started(static_cast<long>(pid));
  RunResult result;
  char chunk[65536];
  // Until the pipe's end of file, but no longer than the bound: a program
  // that hangs, or leaves something holding its output, is ended and the
  // case fails naming what it waited for, well before ctest's limit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kGiveUpSeconds);
  bool ended = false;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{fds[0], POLLIN, 0};
    const int polled = left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(left.count())) : 0;
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) break;
    const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    // A terminal's reading side gives EIO once no one holds the other.
    if (got <= 0) {
      ended = true;
      break;
    }
    result.output.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  if (!ended) {
    const bool running = ::waitpid(child, nullptr, WNOHANG) == 0;
    ::kill(start.own_group ? -pid : pid, SIGKILL);
    if (pid != child) ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    if (start.subreaper) ::close(report[0]);
    std::string command = program;
    for (const std::string& arg : args) command += " " + arg;
    throw std::runtime_error(command + ": " +
                             (running ? "still running" : "ended, but its output pipe still held") +
                             " " + std::to_string(kGiveUpSeconds) +
                             " s after it started; its output so far:\n" + result.output);
  }
  if (start.subreaper) {
    int ended[2] = {0, 0};
    harness.complete = ReadAll(report[0], ended, sizeof ended);
    ::close(report[0]);
    harness.wait_status = ended[0];
    harness.orphans = ended[1];
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + program);
  }
  if (start.subreaper) {
    if (!harness.complete) {
      throw std::runtime_error(
          WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM
              ? "a process that " + program + " left had not ended " +
                    std::to_string(kOrphanGiveUpSeconds) + " s after it"
              : "the subreaper harness failed (status " + std::to_string(status) + ")");
    }
    status = harness.wait_status;
    result.orphans = harness.orphans;
  }
  result.wait_status = status;
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.exit_code = 128 + WTERMSIG(status);
  if (result.exit_code == 127 && result.output.empty()) {
    throw std::runtime_error(program + " did not start");
  }
  return result;
}
#endif

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const EnvironmentChanges& changes, const std::string& cwd,
                     const StartOptions& start) {
  return Run(program, args, Environment(changes), cwd, start);
}

}  // namespace tolvex::testing
