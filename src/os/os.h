// The operating system behind a narrow interface. One implementation per
// system: os_posix.cc and os_win32.cc. Nothing above src/os includes a
// system header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/child_environment.h"

namespace tolvex::os {

// Milliseconds since 1970-01-01 00:00 UTC.
using TimeMs = std::int64_t;

// --- Files and directories ---------------------------------------------
// True when an entry matches `name` (which may hold "*" and "?") and is a
// regular file that is neither hidden nor a system file.
bool FileExists(const std::string& name);
// Names (without directory) of the regular, not hidden files that match the
// mask's name pattern, in the system's listing order (sorted on Unix).
std::vector<std::string> ListDirectory(const std::string& mask);
bool IsDirectory(const std::string& path);
// True when this process may create files in the directory: the test that
// tells an installed program's directory (/usr/bin) from one of its user's.
bool IsWritableDirectory(const std::string& path);
// Creates the directory and every missing parent; true when it exists after.
bool MakeDirectories(const std::string& path);
bool RemoveFile(const std::string& path);
std::optional<TimeMs> LastWriteTime(const std::string& path);
// For a name without wildcards: the last-write time of the file that
// FileExists finds under it, in one look; nullopt when it finds none.
std::optional<TimeMs> FileTime(const std::string& name);
// Size in bytes, without reading the file; nullopt when there is none.
std::optional<std::uint64_t> FileSize(const std::string& path);
// What tells one state of a file from another without reading it.
struct FileStamp {
  TimeMs time = 0;  // last write
  std::uint64_t size = 0;
  bool operator==(const FileStamp&) const = default;
};
// From one look; nullopt when there is no such file.
std::optional<FileStamp> StampOf(const std::string& path);
// For a name without wildcards: the stamp of the file FileTime looks at.
std::optional<FileStamp> FileStampOf(const std::string& name);
// True when a symbolic link stands at the path.
bool IsSymbolicLink(const std::string& path);
// Whole-file read in binary; nullopt when the file cannot be read.
std::optional<std::string> ReadFile(const std::string& path);
// A file opened for reading parts of it, such as a library's index, without
// reading the rest. Closed when it goes.
class FileReader {
 public:
  explicit FileReader(const std::string& path);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  bool is_open() const { return handle_ != kNone; }
  // Up to `length` bytes at `offset`: fewer at the end of the file, none
  // past it or on an error.
  std::string ReadAt(std::uint64_t offset, std::size_t length);

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;
};
bool WriteFile(const std::string& path, std::string_view bytes);
// How ReplaceFileContent treats a symbolic link standing at the path.
enum class AtLink { kReplaceLink, kReplaceTarget };
// Puts `bytes` in place of the file as one step: they are written to a new
// file in the same directory, flushed to the disk, and renamed over the old
// file, so that a reader sees the old file or the new one, never a part,
// and a failed write leaves the old file as it was. A symbolic link at
// `path` is replaced itself, or (kReplaceTarget) the file it points to is.
// A file that existed keeps its permissions.
bool ReplaceFileContent(const std::string& path, std::string_view bytes,
                 AtLink at_link = AtLink::kReplaceLink);
// Adds `bytes` at the end of an existing file; false when there is no such
// file or the bytes could not all be written.
bool AppendToFile(const std::string& path, std::string_view bytes);
// An exclusive advisory lock on a file (created when missing), which other
// processes asking for it wait for. The system drops it when the process
// ends, however it ends, so a run that was killed never leaves it held.
// Not passed on to the tools a run starts.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { Unlock(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  enum Result { kLocked, kBusy, kFailed, kInterrupted };
  // kBusy: another holds it and `wait` is false. A wait looks again every
  // 50 ms, so that an interruption caught by CatchInterrupts ends it
  // (kInterrupted), which a blocking call, restarted after the handler,
  // would not.
  Result Lock(const std::string& path, bool wait);
  void Unlock();
  // Removes the held lock's file `path` and gives the lock up, where a run
  // that waits on that file sees, once it has the lock, that the file is no
  // longer the one of that name, and locks the file of that name anew
  // (POSIX). Where it cannot (Windows) the file stays, held until Unlock,
  // and false is returned.
  bool RemoveHeld(const std::string& path);
  bool locked() const { return handle_ != kNone; }

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;
};
// Adds the owner's execute permission (no-op where there is none).
bool AddOwnerExecute(const std::string& path);

// --- Places ------------------------------------------------------------
// The current directory as an absolute path that ends with a separator.
std::string CurrentPath();
// The directory of the running program, with a trailing separator.
std::string ProgramDirectory();

// --- Environment -------------------------------------------------------
// An unset variable reads as "".
std::string GetEnv(const std::string& name);
bool IsEnvSet(const std::string& name);
void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

// --- Clock -------------------------------------------------------------
TimeMs Now();
// Midnight, local time, of the day that holds `t`.
TimeMs LocalMidnight(TimeMs t);

// --- Console -----------------------------------------------------------
void WriteStdout(std::string_view bytes);
void SetStdoutBinary();
// Waits `ms` milliseconds; a key pressed on the console ends the wait and
// is consumed. A plain wait when no console keyboard is attached.
void PauseOrKey(int ms);
// True when standard output is a terminal (a console on Windows).
bool StdoutIsTerminal();

// --- Machine -----------------------------------------------------------
// The processor cores this process may run on; at least 1.
int ProcessorCount();

// --- Memory ------------------------------------------------------------
// Blocks for large buffers, such as a tool's whole output, taken straight
// from the system: zero-filled, page-aligned and, where the system has them,
// backed by huge pages, so that filling one costs few page faults. A block
// grows in place or moves without a copy where the system can remap memory.
// Each call takes the block's current size; nullptr reports a failure (the
// old block stays valid then).
void* AllocateBlock(std::size_t bytes);
void* ResizeBlock(void* block, std::size_t old_bytes, std::size_t new_bytes);
void FreeBlock(void* block, std::size_t bytes);

// --- Processes ---------------------------------------------------------
enum RunStatus {
  kRunStarted = 0,
  kRunNoPipe = 1,        // the pipe could not be created
  kRunPipeSetup = 2,     // its read end could not be made non-inheritable
  kRunNotStarted = 3,    // the program could not be started
  // Nothing started because the system ran out of something (POSIX: EMFILE,
  // ENFILE; EAGAIN from the start of a process). A -jobs build waits for a
  // running tool to end and tries again.
  kRunOutOfDescriptors = 4,
  kRunOutOfProcesses = 5,
};

// Where RunCommand puts a tool's output: it reads straight into the room at
// the sink's end, so that no byte is copied on the way.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Free bytes at the end, at least `at_least` of them.
  virtual std::span<char> Room(std::size_t at_least) = 0;
  // The first `bytes` of the room last given now hold output.
  virtual void Commit(std::size_t bytes) = 0;
};

// The longest command line the system starts: 32,767 characters on
// Windows; on POSIX what the argument space leaves beside the environment.
std::size_t MaxCommandLength();
// Why the system would refuse to start the command line, when it would:
// it is longer than `limit` (MaxCommandLength(), or a smaller one a test
// sets), or (Linux) one of its words is longer than a single argument may
// be. nullopt when neither.
std::optional<std::string> CommandLineTooLong(const std::string& command_line,
                                              std::size_t limit = MaxCommandLength());

// The arguments the program of the command line would be given, without
// starting it: on POSIX its words, with back-quoted parts run as a build
// runs them (their standard error dropped); on Windows as the program's C
// runtime reads them.
std::vector<std::string> CommandArguments(const std::string& command_line);

// Runs one command line with no standard input, standard output and
// standard error joined in one pipe, in a console of its own, hidden.
// Everything read from the pipe goes to `output`; returns when every writer
// has closed the pipe and the program has ended. `exit_code`, when given,
// receives the program's exit status, read once it has ended: the build
// judges a tool by it. On Windows every tool joins a job object that ends
// it should Tolvex itself be ended.
// `env`, when given, changes the program's own environment (Tolvex's stays
// as it is; child_environment.h).
// Implemented in subprocess_posix.cc / subprocess_win32.cc.
RunStatus RunCommand(const std::string& command_line, OutputSink& output,
                     int* exit_code = nullptr, const ChildEnvironment* env = nullptr);

// The same, handing every chunk read to `on_output`.
RunStatus RunCommand(const std::string& command_line,
                     const std::function<void(std::string_view)>& on_output,
                     int* exit_code = nullptr);

// --- Interruption ------------------------------------------------------
// From the call on, Ctrl-C and a kill (SIGINT, SIGTERM, SIGHUP; the console
// events on Windows) no longer end the program at once: they end every tool
// that RunCommand has started, whose call then returns, and mark the run
// interrupted. A second one ends the tools without giving them time to
// clean up. Implemented in interrupt_posix.cc / interrupt_win32.cc.
void CatchInterrupts();
bool Interrupted();
// Ends the program as the interruption would have ended it.
[[noreturn]] void ExitInterrupted();

}  // namespace tolvex::os
