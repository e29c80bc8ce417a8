#include "support/program_run.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
extern char** environ;
#endif

namespace tolvex::testing {

namespace {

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
  RunResult result;
  char chunk[16384];
  DWORD got = 0;
  while (ReadFile(read_end, chunk, sizeof chunk, &got, nullptr) && got > 0) {
    result.output.append(chunk, got);
  }
  CloseHandle(read_end);
  WaitForSingleObject(process.hProcess, INFINITE);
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
  const pid_t pid = ::fork();
  if (pid == 0) ExecChild(program.c_str(), argv.data(), envp.data(), cwd.c_str(), fds[1], start);
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    throw std::runtime_error("cannot fork for " + program);
  }
  if (start.started) start.started(static_cast<long>(pid));
  RunResult result;
  char chunk[65536];
  while (true) {
    const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    // A terminal's reading side gives EIO once no one holds the other.
    if (got <= 0) break;
    result.output.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + program);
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
