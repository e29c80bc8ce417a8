// The file layer, places, environment, clock and console on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <poll.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <system_error>

#include "os/os.h"

namespace tolvex::os {

namespace {

// Uses stat, so a symbolic link counts as the file it leads to; a missing path and a directory
// both give false.
bool IsRegularFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool HasWildcard(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c == '*' || c == '?'; });
}

// A mask split into the directory to read ("" for the current one, else
// ending in "/") and the pattern of the names.
struct Mask {
  std::string dir;
  std::string pattern;
};

Mask SplitMask(const std::string& mask) {
  std::size_t slash = mask.rfind('/');
  if (slash == std::string::npos) return {"", mask};
  return {mask.substr(0, slash + 1), mask.substr(slash + 1)};
}

// Only "*" and "?" are wildcards: "[" and "\" match themselves.
std::string FnmatchPattern(std::string_view pattern) {
  std::string result;
  for (char c : pattern) {
    // The backslash works as an escape because MatchingFiles calls fnmatch without FNM_NOESCAPE.
    // The mask "a[1]*" becomes "a\[1]*" and matches "a[1].txt"; unescaped, the brackets would be a
    // set and match "a1.txt".
    if (c == '[' || c == '\\') result.push_back('\\');
    result.push_back(c);
  }
  return result;
}

// Regular files of `mask` (dot files only when the pattern starts with ".",
// as the shell does; a link counts as what it leads to), in byte order.
// readdir's file type spares a stat of each name where the file system
// gives it.
std::vector<std::string> MatchingFiles(const Mask& mask) {
  // A mask that names just a directory, such as "src/", has an empty pattern and stands for its
  // files.
  const std::string pattern = FnmatchPattern(mask.pattern.empty() ? "*" : mask.pattern);
  const std::string dir = mask.dir.empty() ? "." : mask.dir;
  std::vector<std::string> names;
  DIR* listing = ::opendir(dir.c_str());
  // A directory that cannot be opened looks the same to the caller as one without matches.
  if (!listing) return names;
  while (const struct dirent* item = ::readdir(listing)) {
    if (::fnmatch(pattern.c_str(), item->d_name, FNM_PERIOD) != 0) continue;
    bool regular = item->d_type == DT_REG;
    // A link's own type says nothing about what it leads to, and some file systems report no type
    // at all; both cases need a stat, which follows links. A dangling link fails it and is left
    // out.
    if (item->d_type == DT_LNK || item->d_type == DT_UNKNOWN) {
      struct stat info;
      const std::string path = dir + "/" + item->d_name;
      regular = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }
    if (regular) names.emplace_back(item->d_name);
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

// One write may take just part of the bytes, so the rest is offered again until none is left. A
// signal before anything was written is no failure. On false, some of the bytes may already be
// out.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A name beside `path` for the file that will replace it: hidden, and
// different for every process and attempt.
std::string TemporaryName(const std::string& path, int attempt) {
  // For "out/a.txt", attempt 0 and process 123 this gives "out/.a.txt.123-0.tmp". Staying in the
  // same directory keeps both names on one file system, which rename needs.
  const std::size_t slash = path.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, name) + "." + path.substr(name) + "." + std::to_string(::getpid()) +
         "-" + std::to_string(attempt) + ".tmp";
}

// The file a chain of symbolic links at `path` ends in; `path` itself
// when it is no link (or the chain cannot be followed).
std::string LinkTarget(const std::string& path) {
  std::string current = path;
  // The limit ends a circular chain, for which lstat would find a link at every step.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    // A dangling link ends here too: lstat fails on the missing target, whose name is returned, so
    // a replacement creates the target and leaves the link in place.
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string link(PATH_MAX, '\0');
    ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
    if (length <= 0) return current;
    link.resize(static_cast<std::size_t>(length));
    const std::size_t slash = current.rfind('/');
    // A relative link is resolved from the directory of the link, not from the working directory:
    // "a/b" holding "c" leads to "a/c".
    current = (link.front() == '/' || slash == std::string::npos)
                  ? link
                  : current.substr(0, slash + 1) + link;
  }
  return current;
}

std::string WorkingDirectory() {
  std::string buffer(PATH_MAX, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means the buffer is too small, so it is doubled and the call made again. Other
    // errors, such as a removed working directory, give "".
    if (errno != ERANGE) return "";
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  return buffer;
}

std::string WithTrailingSlash(std::string path) {
  // The root "/" stays as it is, and an empty path becomes "/".
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

TimeMs ToMs(const struct timespec& t) {
  // tv_nsec counts forward even before 1970, so the sum rounds towards the past: -1 s and
  // 500000000 ns give -500.
  return static_cast<TimeMs>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void Sleep(int ms) {
  // 1500 ms becomes 1 s and 500000000 ns. nanosleep stores the unslept rest in `left` when a
  // signal interrupts it, so the loop resumes with what remains and does not start over.
  struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// Only a foreground process may change the terminal's mode; a background
// one would be stopped by SIGTTOU.
bool OwnsTerminal() {
  return ::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

// Waits for a key in non-canonical mode; the key is read so that it does not
// reach whatever reads the terminal next.
void WaitForKey(int ms, const struct termios& saved) {
  struct termios raw = saved;
  // Without ICANON a key arrives at once and not after Enter; without ECHO it does not show on the
  // screen.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  // With VMIN and VTIME both 0 a read returns at once with what is there, so the waiting is left
  // to poll and its timeout.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
    Sleep(ms);
    return;
  }
  struct pollfd in = {STDIN_FILENO, POLLIN, 0};
  if (::poll(&in, 1, ms) > 0 && (in.revents & POLLIN)) {
    // Room for several bytes, since keys such as the arrows send a sequence; the rest of it would
    // otherwise reach the next reader.
    char key[16];
    (void)!::read(STDIN_FILENO, key, sizeof key);
  }
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace

// --- Files and directories ---------------------------------------------

bool FileExists(const std::string& name) {
  Mask mask = SplitMask(name);
  // Wildcards count in the last part of the name alone; in a directory part they are ordinary
  // characters. A name without them goes straight to stat, so dot files are found as well.
  if (!HasWildcard(mask.pattern)) return IsRegularFile(name);
  return !MatchingFiles(mask).empty();
}

std::vector<std::string> ListDirectory(const std::string& mask) {
  // The names come back without the directory part of the mask.
  return MatchingFiles(SplitMask(mask));
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsWritableDirectory(const std::string& path) {
  // Creating an entry in a directory takes search permission (X_OK) as well as write permission.
  return !path.empty() && ::access(path.c_str(), W_OK | X_OK) == 0;
}

bool MakeDirectories(const std::string& path) {
  if (path.empty()) return false;
  // The search starts at 1 to skip the slash of an absolute path: "/a/b/c" makes "/a", "/a/b" and,
  // after the loop, the whole path. Results of mkdir are ignored because it also fails for a
  // directory that exists; the final IsDirectory decides.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), 0777);
  }
  ::mkdir(path.c_str(), 0777);
  return IsDirectory(path);
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// Accepts directories as well as files, whereas FileTime accepts regular files alone. StampOf and
// FileStampOf differ in the same way.
std::optional<TimeMs> LastWriteTime(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return ToMs(info.st_mtim);
}

std::optional<TimeMs> FileTime(const std::string& name) {
  struct stat info;
  if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return ToMs(info.st_mtim);
}

std::optional<std::uint64_t> FileSize(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  // Time and size come from a single stat, so they describe the same moment.
  return FileStamp{ToMs(info.st_mtim), static_cast<std::uint64_t>(info.st_size)};
}

std::optional<FileStamp> FileStampOf(const std::string& name) {
  struct stat info;
  if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileStamp{ToMs(info.st_mtim), static_cast<std::uint64_t>(info.st_size)};
}

bool IsSymbolicLink(const std::string& path) {
  struct stat info;
  // lstat looks at the link itself, so a dangling link gives true as well.
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

constexpr int kLockRetryMs = 50;

// flock, not fcntl: its lock belongs to the open file, so two opens in one
// process exclude each other too, and closing another descriptor of the
// file does not drop it.
FileLock::Result FileLock::Lock(const std::string& path, bool wait) {
  Unlock();
  while (true) {
    // O_CLOEXEC keeps programs started meanwhile from inheriting the descriptor, which would hold
    // the lock after Unlock. O_NOFOLLOW makes a link at `path` fail.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return kFailed;
    Result result = kLocked;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      // EWOULDBLOCK means that another holds the lock. Here kLocked stands for "keep trying": it
      // sends the loop to the sleep and the next attempt, while the other results end it.
      result = errno != EWOULDBLOCK ? kFailed : !wait ? kBusy : Interrupted() ? kInterrupted : kLocked;
      if (result != kLocked) break;
      Sleep(kLockRetryMs);
    }
    if (result != kLocked) {
      ::close(fd);
      return result;
    }
    // The holder before may have removed the file (RemoveHeld): a lock on
    // a file no longer of that name keeps out no later run.
    struct stat held, named;
    // Suppose A holds inode 7 while B waits on it. A unlinks the name and lets go, and C creates
    // inode 8 under that name. B now gets its lock on 7, sees the mismatch, closes it and starts
    // again with the file that bears the name.
    if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      handle_ = fd;
      return kLocked;
    }
    ::close(fd);
  }
}

// `path` must be the one given to Lock. The name goes while the lock is still held; after Unlock
// another run could have locked the file, and its name would be taken away. The result tells
// whether a lock was held.
bool FileLock::RemoveHeld(const std::string& path) {
  if (handle_ == kNone) return false;
  ::unlink(path.c_str());
  Unlock();
  return true;
}

// Closing the descriptor releases the flock. With no lock held this does nothing, so Lock can call
// it first and repeated calls do no harm.
void FileLock::Unlock() {
  if (handle_ == kNone) return;
  ::close(static_cast<int>(handle_));
  handle_ = kNone;
}

std::optional<std::string> ReadFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char chunk[65536];
  while (true) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      // A read error drops what was read so far: the caller gets the whole content or nothing, and
      // an empty file gives an empty string.
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

FileReader::FileReader(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) handle_ = fd;
}

FileReader::~FileReader() {
  if (is_open()) ::close(static_cast<int>(handle_));
}

std::string FileReader::ReadAt(std::uint64_t offset, std::size_t length) {
  std::string bytes;
  // A larger offset would turn negative in the cast to off_t.
  if (!is_open() || offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return bytes;
  }
  bytes.resize(length);
  std::size_t done = 0;
  while (done < length) {
    // pread takes its own position and leaves the descriptor's alone, so calls do not depend on
    // each other's order.
    const ssize_t got = ::pread(static_cast<int>(handle_), bytes.data() + done, length - done,
                                static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  // The result is shorter than `length` at the end of the file or after an error, and the caller
  // cannot tell these apart.
  bytes.resize(done);
  return bytes;
}

bool WriteFile(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool written = WriteAll(fd, bytes);
  // close stands first so that it runs even after a failed write; it can itself report a late
  // write error.
  return ::close(fd) == 0 && written;
}

bool ReplaceFileContent(const std::string& path, std::string_view bytes, AtLink at_link) {
  // Otherwise `path` is kept, and the rename puts the new file in place of the link itself.
  const std::string target = at_link == AtLink::kReplaceTarget ? LinkTarget(path) : path;
  struct stat old_file;
  const bool replaces = ::lstat(target.c_str(), &old_file) == 0 && S_ISREG(old_file.st_mode);
  int fd = -1;
  std::string temporary;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = TemporaryName(target, attempt);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // A name already taken leads to the next attempt; other errors would recur with each name.
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  // The data must be on disk before the rename, or a crash could leave the name on an incomplete
  // file.
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  // The mode given to open is cut by the umask, so the old permissions, such as 0755, are set
  // explicitly.
  if (ok && replaces) ok = ::fchmod(fd, old_file.st_mode & 07777) == 0;
  ok = ::close(fd) == 0 && ok;
  // rename swaps the name in one step, so readers find the old content or the new. A failure
  // before it leaves the old file untouched.
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

bool AppendToFile(const std::string& path, std::string_view bytes) {
  // There is no O_CREAT, so a missing file is a failure, and so is a link. O_APPEND puts each
  // write at the current end, even when others append too.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool written = WriteAll(fd, bytes);
  return ::close(fd) == 0 && written;
}

bool AddOwnerExecute(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return false;
  // Adds the owner's bit and keeps the rest: 0644 becomes 0744.
  return ::chmod(path.c_str(), (info.st_mode & 07777) | S_IXUSR) == 0;
}

// --- Places ------------------------------------------------------------

std::string CurrentPath() { return WithTrailingSlash(WorkingDirectory()); }

std::string ProgramDirectory() {
  char resolved[PATH_MAX];
  // This link to the running program exists where Linux's /proc is mounted; elsewhere the current
  // directory stands in.
  if (::realpath("/proc/self/exe", resolved) == nullptr) return CurrentPath();
  std::string exe(resolved);
  return exe.substr(0, exe.rfind('/') + 1);
}

// --- Environment -------------------------------------------------------

std::string GetEnv(const std::string& name) {
  const char* value = ::getenv(name.c_str());
  // Unset and empty variables both give ""; IsEnvSet tells them apart.
  return value ? value : "";
}

bool IsEnvSet(const std::string& name) { return ::getenv(name.c_str()) != nullptr; }

void SetEnv(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

void UnsetEnv(const std::string& name) { ::unsetenv(name.c_str()); }

// --- Clock -------------------------------------------------------------

TimeMs Now() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return ToMs(now);
}

TimeMs LocalMidnight(TimeMs t) {
  // Rounds down for times before 1970 as well: -1 ms becomes second -1, where plain division would
  // give 0 and possibly the wrong day.
  time_t seconds = static_cast<time_t>(t >= 0 ? t / 1000 : (t - 999) / 1000);
  struct tm local;
  if (::localtime_r(&seconds, &local) == nullptr) return t;
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  // -1 lets mktime work out whether summer time holds at midnight, which may differ from `t` on a
  // day when the clocks change.
  local.tm_isdst = -1;
  return static_cast<TimeMs>(::mktime(&local)) * 1000;
}

// --- Console -----------------------------------------------------------

void WriteStdout(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); }

// POSIX streams make no difference between text and binary.
void SetStdoutBinary() {}

void PauseOrKey(int ms) {
  struct termios saved;
  // Without a terminal of its own the process sleeps the full time, and no key can shorten it.
  if (OwnsTerminal() && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
    WaitForKey(ms, saved);
  } else {
    Sleep(ms);
  }
}

bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

// --- Machine -----------------------------------------------------------

int ProcessorCount() {
#ifdef CPU_COUNT
  cpu_set_t allowed;
  // The affinity mask can allow fewer processors than are online, for instance under taskset. If
  // the call fails, the online count below is used.
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return CPU_COUNT(&allowed);
  }
#endif
  long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace tolvex::os
