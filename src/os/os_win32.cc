// The Win32 side of the operating-system layer (everything but the command
// runner, which lives in subprocess_win32.cc). Names are byte strings handed
// to the "A" functions unchanged: no character-set conversion.
#include "os/os.h"

#include "os/windows_api.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>

namespace tolvex::os {

namespace {

constexpr DWORD kSkippedAttributes =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

bool IsVisibleFile(const WIN32_FIND_DATAA& entry) {
  return (entry.dwFileAttributes & kSkippedAttributes) == 0;
}

// Calls `visit` for every visible file that matches `pattern`, in the order
// FindFirstFile/FindNextFile deliver them, until `visit` returns false.
template <typename Visit>
void ForEachVisibleFile(const std::string& pattern, Visit visit) {
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (IsVisibleFile(entry) && !visit(entry)) break;
  } while (FindNextFileA(search, &entry));
  FindClose(search);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// An empty mask means the current directory; a mask that names only a
// directory (ends in a separator or a drive colon) means all its files.
std::string SearchPattern(const std::string& mask) {
  if (mask.empty()) return "*";
  char last = mask.back();
  if (IsSeparator(last) || last == ':') return mask + "*";
  return mask;
}

constexpr std::int64_t kFileTimeTicksPerMs = 10000;
// Milliseconds from 1601-01-01 (the FILETIME epoch) to 1970-01-01.
constexpr std::int64_t kFileTimeEpochOffsetMs = 11644473600000LL;

TimeMs FileTimeToMs(const FILETIME& time) {
  ULARGE_INTEGER ticks;
  ticks.LowPart = time.dwLowDateTime;
  ticks.HighPart = time.dwHighDateTime;
  return static_cast<TimeMs>(ticks.QuadPart / kFileTimeTicksPerMs) - kFileTimeEpochOffsetMs;
}

FILETIME MsToFileTime(TimeMs ms) {
  ULARGE_INTEGER ticks;
  ticks.QuadPart = static_cast<ULONGLONG>(ms + kFileTimeEpochOffsetMs) * kFileTimeTicksPerMs;
  FILETIME time;
  time.dwLowDateTime = ticks.LowPart;
  time.dwHighDateTime = ticks.HighPart;
  return time;
}

std::string ParentOf(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

bool IsDriveOnly(const std::string& path) { return path.size() == 2 && path[1] == ':'; }

// Keeps the one separator of a root ("\" alone, or "C:\").
std::string WithoutTrailingSeparators(std::string path) {
  auto is_root = [&] { return path.size() == 1 || IsDriveOnly(path.substr(0, path.size() - 1)); };
  while (!path.empty() && IsSeparator(path.back()) && !is_root()) path.pop_back();
  return path;
}

bool HasDriveLetter(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// A Win32 call that fills a buffer and returns the length it needs when the
// buffer is too small (GetCurrentDirectory, GetEnvironmentVariable).
template <typename Fill>
std::string GrowingBufferCall(Fill fill) {
  std::string buffer(MAX_PATH, '\0');
  for (;;) {
    DWORD length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length + 1);
  }
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD part = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), part, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// Renames `from` over `to`. A program that holds `to` open without sharing
// it for deletion (a reader, a virus scanner) makes the rename fail for a
// moment: it is tried again for a while.
bool MoveOver(const std::string& from, const std::string& to) {
  if (IsDirectory(to)) return false;
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
    Sleep(20);
  }
  return false;
}

// A name beside `path` for the file that will replace it, different for
// every process and attempt.
std::string TemporaryName(const std::string& path, int attempt) {
  const std::size_t cut = path.find_last_of("\\/:");
  const std::size_t name = cut == std::string::npos ? 0 : cut + 1;
  return path.substr(0, name) + "." + path.substr(name) + "." +
         std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) + ".tmp";
}

bool IsKeyPress(const INPUT_RECORD& record) {
  return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown;
}

// Reads the pending console events; true when one of them was a key press.
bool ConsumeConsoleInput(HANDLE input) {
  INPUT_RECORD records[16];
  DWORD count = 0;
  if (!ReadConsoleInputA(input, records, 16, &count)) return false;
  for (DWORD i = 0; i < count; ++i) {
    if (IsKeyPress(records[i])) return true;
  }
  return false;
}

}  // namespace

// --- Files and directories ---------------------------------------------

bool FileExists(const std::string& name) {
  if (name.empty()) return false;
  bool found = false;
  ForEachVisibleFile(name, [&](const WIN32_FIND_DATAA&) {
    found = true;
    return false;
  });
  return found;
}

std::vector<std::string> ListDirectory(const std::string& mask) {
  std::vector<std::string> names;
  ForEachVisibleFile(SearchPattern(mask), [&](const WIN32_FIND_DATAA& entry) {
    names.emplace_back(entry.cFileName);
    return true;
  });
  return names;
}

bool IsDirectory(const std::string& path) {
  if (path.empty()) return false;
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Windows grants the right through ACLs that no attribute shows: a file made
// there, and gone when closed, is the one test that answers.
bool IsWritableDirectory(const std::string& path) {
  const std::string directory = WithoutTrailingSeparators(path);
  if (!IsDirectory(directory)) return false;
  const std::string probe =
      directory + "\\.tolvex-probe-" + std::to_string(GetCurrentProcessId());
  HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool MakeDirectories(const std::string& path) {
  std::string directory = WithoutTrailingSeparators(path);
  if (directory.empty()) return false;
  if (IsDirectory(directory)) return true;
  std::string parent = ParentOf(directory);
  if (!parent.empty() && !IsDriveOnly(parent) && !IsDirectory(parent)) MakeDirectories(parent);
  CreateDirectoryA(directory.c_str(), nullptr);
  return IsDirectory(directory);
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

std::optional<TimeMs> LastWriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return FileTimeToMs(data.ftLastWriteTime);
}

std::optional<TimeMs> FileTime(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (name.empty() || !GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & kSkippedAttributes) != 0) {
    return std::nullopt;
  }
  return FileTimeToMs(data.ftLastWriteTime);
}

std::optional<std::uint64_t> FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::optional<FileStamp> StampOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return FileStamp{FileTimeToMs(data.ftLastWriteTime),
                   (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
}

std::optional<FileStamp> FileStampOf(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (name.empty() || !GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & kSkippedAttributes) != 0) {
    return std::nullopt;
  }
  return FileStamp{FileTimeToMs(data.ftLastWriteTime),
                   (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
}

bool IsSymbolicLink(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

FileLock::Result FileLock::Lock(const std::string& path, bool wait) {
  constexpr DWORD kLockRetryMs = 50;
  Unlock();
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kFailed;
  Result result = kLocked;
  OVERLAPPED at = {};
  while (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const bool busy = GetLastError() == ERROR_LOCK_VIOLATION;
    result = !busy ? kFailed : !wait ? kBusy : Interrupted() ? kInterrupted : kLocked;
    if (result != kLocked) break;
    ::Sleep(kLockRetryMs);
  }
  if (result != kLocked) {
    CloseHandle(file);
    return result;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return kLocked;
}

// A file open elsewhere cannot be taken from its name: a run that waits on
// it would lock a file that a later run cannot open. It stays.
bool FileLock::RemoveHeld(const std::string&) { return false; }

void FileLock::Unlock() {
  if (handle_ == kNone) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kNone;
}

std::optional<std::string> ReadFile(const std::string& path) {
  // Shared for deletion too, so that a file put in place of this one (by
  // another run) need not wait for the read to end.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char chunk[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ::ReadFile(file, chunk, sizeof chunk, &got, nullptr)) && got > 0)
    bytes.append(chunk, got);
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return bytes;
}

FileReader::FileReader(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) handle_ = reinterpret_cast<std::intptr_t>(file);
}

FileReader::~FileReader() {
  if (is_open()) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::string FileReader::ReadAt(std::uint64_t offset, std::size_t length) {
  std::string bytes;
  if (!is_open()) return bytes;
  HANDLE file = reinterpret_cast<HANDLE>(handle_);
  bytes.resize(length);
  std::size_t done = 0;
  while (done < length) {
    OVERLAPPED at{};
    const std::uint64_t where = offset + done;
    at.Offset = static_cast<DWORD>(where & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(length - done, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(file, bytes.data() + done, want, &got, &at) || got == 0) break;
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

bool WriteFile(const std::string& path, std::string_view bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAll(file, bytes);
  return CloseHandle(file) && ok;
}

bool ReplaceFileContent(const std::string& path, std::string_view bytes, AtLink) {
  HANDLE file = INVALID_HANDLE_VALUE;
  std::string temporary;
  for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
    temporary = TemporaryName(path, attempt);
    file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAll(file, bytes) && FlushFileBuffers(file);
  ok = CloseHandle(file) && ok;
  ok = ok && MoveOver(temporary, path);
  if (!ok) DeleteFileA(temporary.c_str());
  return ok;
}

bool AppendToFile(const std::string& path, std::string_view bytes) {
  HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAll(file, bytes);
  return CloseHandle(file) && ok;
}

// Windows has no execute permission bit.
bool AddOwnerExecute(const std::string&) { return true; }

// --- Places ------------------------------------------------------------

// Drive letter, ":", backslash, the drive's directory without its leading
// and trailing separator, backslash: the root of C: gives "C:\\".
std::string CurrentPath() {
  std::string current = GrowingBufferCall(
      [](char* buffer, DWORD size) { return GetCurrentDirectoryA(size, buffer); });
  if (!HasDriveLetter(current)) {
    // A UNC directory has no drive: keep it, with one trailing separator.
    if (!current.empty() && IsSeparator(current.back())) current.pop_back();
    return current + "\\";
  }
  std::string directory = current.substr(2);
  if (!directory.empty() && IsSeparator(directory.front())) directory.erase(0, 1);
  if (!directory.empty() && IsSeparator(directory.back())) directory.pop_back();
  return current.substr(0, 2) + "\\" + directory + "\\";
}

std::string ProgramDirectory() {
  std::string buffer(MAX_PATH, '\0');
  for (;;) {
    DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return "";
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  size_t cut = buffer.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : buffer.substr(0, cut + 1);
}

// --- Environment -------------------------------------------------------
// The process environment block itself, so that every child inherits it.

std::string GetEnv(const std::string& name) {
  return GrowingBufferCall([&](char* buffer, DWORD size) {
    return GetEnvironmentVariableA(name.c_str(), buffer, size);
  });
}

bool IsEnvSet(const std::string& name) {
  char probe[1];
  SetLastError(ERROR_SUCCESS);
  DWORD length = GetEnvironmentVariableA(name.c_str(), probe, sizeof probe);
  return length > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

void SetEnv(const std::string& name, const std::string& value) {
  SetEnvironmentVariableA(name.c_str(), value.c_str());
}

void UnsetEnv(const std::string& name) { SetEnvironmentVariableA(name.c_str(), nullptr); }

// --- Clock -------------------------------------------------------------

TimeMs Now() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return FileTimeToMs(now);
}

TimeMs LocalMidnight(TimeMs t) {
  FILETIME utc = MsToFileTime(t);
  SYSTEMTIME utc_parts;
  SYSTEMTIME local;
  if (!FileTimeToSystemTime(&utc, &utc_parts) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc_parts, &local))
    return t;
  local.wHour = local.wMinute = local.wSecond = local.wMilliseconds = 0;
  SYSTEMTIME midnight_utc;
  FILETIME midnight;
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &midnight_utc) ||
      !SystemTimeToFileTime(&midnight_utc, &midnight))
    return t;
  return FileTimeToMs(midnight);
}

// --- Console -----------------------------------------------------------

void WriteStdout(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

// Binary mode: "\r\n" is written as those two bytes, never as "\r\r\n".
void SetStdoutBinary() { _setmode(_fileno(stdout), _O_BINARY); }

void PauseOrKey(int ms) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == nullptr || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) {
    Sleep(static_cast<DWORD>(ms));
    return;
  }
  ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    if (WaitForSingleObject(input, static_cast<DWORD>(end - now)) != WAIT_OBJECT_0) return;
    if (ConsumeConsoleInput(input)) return;
  }
}

bool StdoutIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// --- Machine -----------------------------------------------------------

int ProcessorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

}  // namespace tolvex::os
