// The command runner on POSIX systems: no shell. The line is cut into words
// (util/command_words.h), back-quoted parts are run the same way first, and
// the program gets /dev/null as input, one pipe for its standard output and
// standard error, and a session of its own.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sched.h>
#include <sys/mman.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <optional>

#include "os/callback_sink.h"
#include "os/command_words.h"
#include "os/interrupt_posix.h"
#include "os/os.h"

namespace tolvex::os {

namespace {

// The least room a read gets. Reads go straight into the sink and take all
// the pipe holds, up to the room there is, so a tool that writes much is
// read in few large reads.
constexpr std::size_t kChunkSize = 65536;
// A larger pipe lets a tool that writes much run on with fewer switches.
constexpr int kPipeSize = 1 << 20;
// One argument may hold this many bytes at most, its end included (Linux's
// MAX_ARG_STRLEN, 32 pages).
constexpr std::size_t kMaxArgumentBytes = 32 * 4096;

// The bytes the environment takes in the argument space.
std::size_t EnvironmentSize() {
  std::size_t size = 0;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    size += std::strlen(*entry) + 1 + sizeof(char*);
  }
  return size;
}

// The search list execvp uses when PATH is unset.
constexpr const char* kDefaultPath = "/bin:/usr/bin";

using OutputFn = std::function<void(std::string_view)>;

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Moves a descriptor above the standard ones, so that setting up the
// child's 0, 1 and 2 cannot overwrite it.
int AboveStandardFds(int fd) {
  if (fd < 0 || fd > 2) return fd;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int error = errno;
  ::close(fd);
  errno = error;
  return moved;
}

// A failed start because the system ran out of something, told apart from
// the other failures (`otherwise`).
RunStatus ShortageOr(int error, RunStatus otherwise) {
  if (error == EMFILE || error == ENFILE) return kRunOutOfDescriptors;
  if (error == EAGAIN) return kRunOutOfProcesses;
  return otherwise;
}

// Both ends close on exec; the child gets the write end through dup2.
struct Pipe {
  int read = -1;
  int write = -1;
  // 0, or the errno of the failure.
  int Open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    read = AboveStandardFds(fds[0]);
    if (read < 0) return errno;
    write = AboveStandardFds(fds[1]);
    if (write < 0) return errno;
#ifdef F_SETPIPE_SZ
    ::fcntl(write, F_SETPIPE_SZ, kPipeSize);  // best effort
#endif
    return 0;
  }
  ~Pipe() {
    CloseFd(read);
    CloseFd(write);
  }
};

bool IsExecutableFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// The file to execute: the name itself when it holds a "/", else the first
// executable file of that name in a PATH directory (an empty one being the
// current directory).
std::optional<std::string> FindProgram(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) return name;
  const char* path = ::getenv("PATH");
  std::string_view dirs = path ? path : kDefaultPath;
  while (true) {
    std::size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    std::string candidate = dir.empty() ? name : dir + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    dirs.remove_prefix(colon + 1);
  }
}

// What posix_spawn gives the child: a session of its own, the signal mask
// and dispositions it would have had without Tolvex's handlers, and
// /dev/null, the output and the error as descriptors 0, 1 and 2.
class SpawnSetup {
 public:
  SpawnSetup(const ForkGuard& guard, int null_fd, int out_fd, int err_fd) {
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_init(&actions);
    const sigset_t mask = guard.ChildMask();
    const sigset_t defaults = guard.ChildDefaults();
    ::posix_spawnattr_setsigmask(&attributes, &mask);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes,
                               POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    ::posix_spawn_file_actions_adddup2(&actions, null_fd, 0);
    ::posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    ::posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
};

#ifdef __linux__
// What the child of CloneSpawn does before the exec, and what it reports.
struct ChildSetup {
  const char* program;
  char* const* argv;
  char* const* envp;
  int null_fd, out_fd, err_fd;
  int watchdog;  // -1 when there is none
  sigset_t mask;
  sigset_t defaults;
  int error = 0;  // the errno of a failed set-up or exec
};

// The child of CloneSpawn: it shares the parent's memory (the parent's
// thread waits until the exec) and starts with every signal blocked, so it
// makes system calls only. It tells the watchdog its process id, which is
// its group's, before the exec: once Tolvex is gone the watchdog reads it
// before the end of the socket, which comes only when this copy of the
// socket closes on exec. So no moment is left in which a kill of Tolvex
// leaves the tool unknown to the watchdog.
__attribute__((no_sanitize("address", "undefined"))) int ChildMain(void* data) {
  ChildSetup& setup = *static_cast<ChildSetup*>(data);
  struct sigaction by_default{};
  by_default.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (sigismember(&setup.defaults, signal_number) == 1) {
      ::sigaction(signal_number, &by_default, nullptr);
    }
  }
  if (::setsid() < 0) {
    setup.error = errno;
    ::_exit(127);
  }
  if (setup.watchdog >= 0) {
    const std::int32_t record = static_cast<std::int32_t>(::getpid());
    ::send(setup.watchdog, &record, sizeof record, MSG_NOSIGNAL);
  }
  if (::dup2(setup.null_fd, 0) < 0 || ::dup2(setup.out_fd, 1) < 0 || ::dup2(setup.err_fd, 2) < 0) {
    setup.error = errno;
    ::_exit(127);
  }
  ::sigprocmask(SIG_SETMASK, &setup.mask, nullptr);
  ::execve(setup.program, setup.argv, setup.envp);
  setup.error = errno;
  ::_exit(127);
}

// As posix_spawn does it on Linux: a child that shares the parent's memory
// until the exec (no page tables to copy), on a stack of its own.
// `watchdog_told` is set once the child has run far enough to tell the
// watchdog.
pid_t CloneSpawn(const std::string& program, char* const* argv, char* const* envp, int null_fd,
                 int out_fd, int err_fd, const ForkGuard& guard, int& error) {
  constexpr std::size_t kStackSize = 64 * 1024;
  void* stack = ::mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) {
    error = errno;
    return -1;
  }
  ChildSetup setup{program.c_str(), argv, envp, null_fd, out_fd, err_fd,
                   WatchdogSocket(), guard.ChildMask(), guard.ChildDefaults()};
  // No handler may run in the child, which shares this memory: every
  // signal stays blocked there until its own mask is set.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = ::clone(ChildMain, static_cast<char*>(stack) + kStackSize,
                            CLONE_VM | CLONE_VFORK | SIGCHLD, &setup);
  const int clone_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::munmap(stack, kStackSize);
  if (pid < 0) {
    error = clone_error;
    return -1;
  }
  if (setup.error != 0) {
    // It may have told the watchdog already: it is forgotten before it is
    // reaped, while its process id cannot yet be another's.
    WatchTool(pid, true);
    ForgetTool(pid);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    error = setup.error;
    return -1;
  }
  error = 0;
  return pid;
}
#endif

// The environment block of a tool: Tolvex's own, changed as `env` says.
// `entries` holds the strings the block points into.
char* const* ChildEnvironmentBlock(const ChildEnvironment* env, std::vector<std::string>& entries,
                                   std::vector<char*>& block) {
  if (env == nullptr || env->empty()) return environ;
  std::vector<std::string_view> current;
  for (char** entry = environ; *entry != nullptr; ++entry) current.emplace_back(*entry);
  entries = MergeEnvironment(current, *env, false);
  for (std::string& entry : entries) block.push_back(entry.data());
  block.push_back(nullptr);
  return block.data();
}

// Starts the program; -1 when it could not be executed. The child shares
// the parent's memory until the exec instead of copying its page tables as
// fork does, which counts when many tools start at once from several
// threads, and a failed exec is reported.
// `error` receives the errno of a failure.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments, int out_fd,
            int err_fd, char* const* envp, int& error) {
  int null_fd = AboveStandardFds(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (null_fd < 0) {
    error = errno;
    return -1;
  }
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  ForkGuard guard;
  pid_t pid = -1;
#ifdef __linux__
  pid = CloneSpawn(program, argv.data(), envp, null_fd, out_fd, err_fd, guard, error);
  ::close(null_fd);
  if (pid < 0) return -1;
  WatchTool(pid, true);
#else
  {
    SpawnSetup setup(guard, null_fd, out_fd, err_fd);
    error = ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(),
                          envp);
  }
  ::close(null_fd);
  if (error != 0) return -1;
  WatchTool(pid);
#endif
  return pid;
}

int WaitForExit(pid_t pid) {
  // The tool stays known until it has ended, but not once it is reaped: its
  // process id may then be given to another process.
  siginfo_t ended;
  while (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0 &&
         errno == EINTR) {
  }
  ForgetTool(pid);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Appends to a string, for the result of a back-quoted command.
class StringSink : public OutputSink {
 public:
  explicit StringSink(std::string& text) : text_(text) {}
  std::span<char> Room(std::size_t at_least) override {
    filled_ = text_.size();
    text_.resize(filled_ + at_least);
    return std::span<char>(text_).subspan(filled_);
  }
  void Commit(std::size_t bytes) override { text_.resize(filled_ + bytes); }

 private:
  std::string& text_;
  std::size_t filled_ = 0;
};

void CopyTo(OutputSink& sink, std::string_view bytes) {
  std::span<char> room = sink.Room(bytes.size());
  std::copy(bytes.begin(), bytes.end(), room.begin());
  sink.Commit(bytes.size());
}

// Reads the descriptors until every writer of each has closed it.
void ReadUntilClosed(std::vector<std::pair<int, OutputSink*>> sources) {
  while (!sources.empty()) {
    std::vector<pollfd> fds;
    for (const auto& source : sources) fds.push_back({source.first, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (std::size_t i = fds.size(); i-- > 0;) {
      if (fds[i].revents == 0) continue;
      OutputSink& sink = *sources[i].second;
      std::span<char> room = sink.Room(kChunkSize);
      ssize_t got = ::read(fds[i].fd, room.data(), room.size());
      if (got < 0 && errno == EINTR) {
        sink.Commit(0);
        continue;
      }
      sink.Commit(got > 0 ? static_cast<std::size_t>(got) : 0);
      if (got <= 0) sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

// `shortage` is set when a back-quoted command could not start for want of
// descriptors or processes: the whole command then does not start.
std::vector<std::string> Arguments(const std::string& line, const OutputFn& on_error,
                                   RunStatus& shortage);

// A back-quoted command: its standard output is the result, its standard
// error goes where the tool's output goes, as a shell's would.
std::string RunSubstitution(const std::string& line, const OutputFn& on_error,
                            RunStatus& shortage) {
  std::vector<std::string> arguments = Arguments(line, on_error, shortage);
  if (arguments.empty() || shortage != kRunStarted) return "";
  std::optional<std::string> program = FindProgram(arguments[0]);
  Pipe out, err;
  pid_t pid = -1;
  int error = 0;
  if (program && (error = out.Open()) == 0 && (error = err.Open()) == 0) {
    pid = Spawn(*program, arguments, out.write, err.write, environ, error);
  }
  if (pid < 0) {
    shortage = ShortageOr(error, kRunStarted);
    if (shortage == kRunStarted) on_error(arguments[0] + ": command not found\n");
    return "";
  }
  CloseFd(out.write);
  CloseFd(err.write);
  std::string result;
  StringSink collect(result);
  CallbackSink error_sink(on_error);
  ReadUntilClosed({{out.read, &collect}, {err.read, &error_sink}});
  WaitForExit(pid);
  return result;
}

std::vector<std::string> Arguments(const std::string& line, const OutputFn& on_error,
                                   RunStatus& shortage) {
  if (!HasQuotes(line)) {
    const std::vector<std::string_view> words = PlainCommandWords(line);
    return std::vector<std::string>(words.begin(), words.end());
  }
  return ExpandCommandWords(ParseCommandWords(line), [&](const std::string& command) {
    return shortage == kRunStarted ? RunSubstitution(command, on_error, shortage) : "";
  });
}

}  // namespace

std::size_t MaxCommandLength() {
  const long arg_max = ::sysconf(_SC_ARG_MAX);
  const std::size_t space = arg_max > 0 ? static_cast<std::size_t>(arg_max) : 131072;
  // A page is kept for what the system itself puts there.
  const std::size_t taken = EnvironmentSize() + 4096;
  return space > taken ? space - taken : 0;
}

namespace {

// The length of each word of the command, as ParseCommandWords splits it.
std::vector<std::size_t> WordLengths(const std::string& command_line) {
  std::vector<std::size_t> lengths;
  if (!HasQuotes(command_line)) {
    for (std::string_view word : PlainCommandWords(command_line)) lengths.push_back(word.size());
    return lengths;
  }
  for (const CommandWord& word : ParseCommandWords(command_line)) {
    std::size_t length = 0;
    for (const WordPiece& piece : word.pieces) length += piece.text.size();
    lengths.push_back(length);
  }
  return lengths;
}

}  // namespace

std::optional<std::string> CommandLineTooLong(const std::string& command_line,
                                              std::size_t limit) {
  std::size_t total = 0;
  for (std::size_t length : WordLengths(command_line)) {
    if (length + 1 > kMaxArgumentBytes) {
      return "Error: a word of the command is " + std::to_string(length) +
             " bytes long, more than the system accepts (" +
             std::to_string(kMaxArgumentBytes - 1) + ")";
    }
    total += length + 1 + sizeof(char*);
  }
  if (total <= limit) return std::nullopt;
  return "Error: the command takes " + std::to_string(total) +
         " bytes, more than the system accepts (" + std::to_string(limit) + ")";
}

std::vector<std::string> CommandArguments(const std::string& command_line) {
  RunStatus shortage = kRunStarted;
  return Arguments(command_line, [](std::string_view) {}, shortage);
}

RunStatus RunCommand(const std::string& command_line, OutputSink& output, int* exit_code,
                     const ChildEnvironment* env) {
  RunStatus shortage = kRunStarted;
  std::vector<std::string> arguments = Arguments(
      command_line, [&output](std::string_view bytes) { CopyTo(output, bytes); }, shortage);
  if (shortage != kRunStarted) return shortage;
  if (arguments.empty()) return kRunNotStarted;
  std::optional<std::string> program = FindProgram(arguments[0]);
  if (!program) return kRunNotStarted;
  Pipe pipe;
  if (int error = pipe.Open()) return ShortageOr(error, kRunNoPipe);
  int error = 0;
  std::vector<std::string> env_entries;
  std::vector<char*> env_block;
  char* const* envp = ChildEnvironmentBlock(env, env_entries, env_block);
  pid_t pid = Spawn(*program, arguments, pipe.write, pipe.write, envp, error);
  CloseFd(pipe.write);
  if (pid < 0) return ShortageOr(error, kRunNotStarted);
  ReadUntilClosed({{pipe.read, &output}});
  int status = WaitForExit(pid);
  if (exit_code) *exit_code = status;
  return kRunStarted;
}

RunStatus RunCommand(const std::string& command_line, const OutputFn& on_output, int* exit_code) {
  CallbackSink sink(on_output);
  return RunCommand(command_line, sink, exit_code);
}

}  // namespace tolvex::os
