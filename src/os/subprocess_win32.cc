// The Win32 command runner: one pipe for the tool's standard output and
// standard error, a hidden console of its own, no standard input.
#include "os/callback_sink.h"
#include "os/os.h"

#include "os/command_words.h"
#include "os/interrupt_win32.h"
#include "os/windows_api.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace tolvex::os {

namespace {

constexpr DWORD kPipeBufferSize = 32768;
constexpr DWORD kReadChunkSize = 16384;
// A program file that was just written may still be open for a moment (its
// writer closing it, a virus scanner reading it): the start is tried again
// for up to 5 s before the tool counts as not started.
constexpr int kSharingTries = 100;
constexpr DWORD kRetryWaitMs = 50;
// Under Wine a new process now and then dies while it is being set up,
// before any of its own code has run, and the start fails with
// ERROR_INTERNAL_ERROR: nothing of the tool ran, so it is started again.
constexpr int kSetupTries = 3;

// Several tools may start at once from different threads. A child inherits
// every inheritable handle open at its CreateProcess, so another tool's
// pipe write end would keep that pipe open until this child ends: from the
// pipe's creation to the closing of its write end, one tool at a time.
std::mutex starting;

struct Pipe {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
};

bool CreateInheritablePipe(Pipe& pipe) {
  SECURITY_ATTRIBUTES inheritable{};
  inheritable.nLength = sizeof inheritable;
  inheritable.bInheritHandle = TRUE;
  return CreatePipe(&pipe.read_end, &pipe.write_end, &inheritable, kPipeBufferSize) != 0;
}

// Whether a start that failed with `error` on try `tries` may succeed when
// tried again.
bool WorthTryingAgain(DWORD error, int tries) {
  if (error == ERROR_SHARING_VIOLATION) return tries < kSharingTries;
  if (error == ERROR_INTERNAL_ERROR) return tries < kSetupTries;
  return false;
}

// The tool gets a new console, hidden, with the pipe's write end as its
// standard output and standard error and a null standard input.
bool StartHidden(const std::string& command_line, HANDLE output, PROCESS_INFORMATION& process,
                 void* environment) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdInput = nullptr;
  startup.hStdOutput = output;
  startup.hStdError = output;
  // CreateProcessA may write into the command-line buffer.
  std::vector<char> writable(command_line.begin(), command_line.end());
  writable.push_back('\0');
  // Suspended until it has joined the tools' job, so that nothing it starts
  // escapes the job.
  for (int tries = 1;; ++tries) {
    if (CreateProcessA(nullptr, writable.data(), nullptr, nullptr, TRUE,
                       CREATE_NEW_CONSOLE | CREATE_SUSPENDED, environment, nullptr, &startup,
                       &process)) {
      break;
    }
    if (!WorthTryingAgain(GetLastError(), tries)) return false;
    Sleep(kRetryWaitMs);
  }
  WatchTool(process);
  return true;
}

// Reads until every writer has closed the pipe (or a read fails), straight
// into the sink.
void ReadToEnd(HANDLE read_end, OutputSink& output) {
  for (;;) {
    std::span<char> room = output.Room(kReadChunkSize);
    DWORD got = 0;
    const bool read = ::ReadFile(read_end, room.data(), kReadChunkSize, &got, nullptr) != 0;
    output.Commit(read ? got : 0);
    if (!read || got == 0) return;
  }
}

int WaitForExitCode(HANDLE process) {
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return static_cast<int>(code);
}

// The environment block of a tool: Tolvex's own, changed as `env` says,
// sorted without case as CreateProcess expects, each "NAME=value" ended by
// a zero byte and the block by another; empty for Tolvex's own unchanged.
std::string ChildEnvironmentBlock(const ChildEnvironment* env) {
  if (env == nullptr || env->empty()) return {};
  std::vector<std::string_view> current;
  char* strings = GetEnvironmentStringsA();
  for (const char* entry = strings; entry && *entry; entry += std::strlen(entry) + 1) {
    current.emplace_back(entry);
  }
  std::vector<std::string> merged = MergeEnvironment(current, *env, true);
  if (strings) FreeEnvironmentStringsA(strings);
  auto upper = [](std::string_view text) {
    std::string folded(text.substr(0, text.find('=', 1)));
    for (char& c : folded) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return folded;
  };
  std::stable_sort(merged.begin(), merged.end(),
                   [&](const std::string& a, const std::string& b) { return upper(a) < upper(b); });
  std::string block;
  for (const std::string& entry : merged) {
    block += entry;
    block += '\0';
  }
  block += '\0';
  return block;
}

}  // namespace

// CreateProcess takes a command line of at most 32,767 characters.
std::size_t MaxCommandLength() { return 32767; }

std::optional<std::string> CommandLineTooLong(const std::string& command_line,
                                              std::size_t limit) {
  if (command_line.size() <= limit) return std::nullopt;
  return "Error: the command is " + std::to_string(command_line.size()) +
         " characters long, more than the system accepts (" + std::to_string(limit) + ")";
}

std::vector<std::string> CommandArguments(const std::string& command_line) {
  return SplitWindowsCommandLine(command_line);
}

RunStatus RunCommand(const std::string& command_line, OutputSink& output, int* exit_code,
                     const ChildEnvironment* env) {
  std::string environment = ChildEnvironmentBlock(env);
  std::unique_lock<std::mutex> lock(starting);
  Pipe pipe;
  if (!CreateInheritablePipe(pipe)) return kRunNoPipe;
  if (!SetHandleInformation(pipe.read_end, HANDLE_FLAG_INHERIT, 0)) {
    CloseHandle(pipe.read_end);
    CloseHandle(pipe.write_end);
    return kRunPipeSetup;
  }
  PROCESS_INFORMATION process{};
  bool started = StartHidden(command_line, pipe.write_end, process,
                             environment.empty() ? nullptr : environment.data());
  // Only the tool holds the write end now, so its end ends the pipe.
  CloseHandle(pipe.write_end);
  lock.unlock();
  if (!started) {
    CloseHandle(pipe.read_end);
    return kRunNotStarted;
  }
  CloseHandle(process.hThread);
  ReadToEnd(pipe.read_end, output);
  CloseHandle(pipe.read_end);
  int code = WaitForExitCode(process.hProcess);
  CloseHandle(process.hProcess);
  if (exit_code != nullptr) *exit_code = code;
  return kRunStarted;
}

RunStatus RunCommand(const std::string& command_line,
                     const std::function<void(std::string_view)>& on_output, int* exit_code) {
  CallbackSink sink(on_output);
  return RunCommand(command_line, sink, exit_code);
}

}  // namespace tolvex::os
