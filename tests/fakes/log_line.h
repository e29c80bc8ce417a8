// The fake tools' shared log: tools running at once append to it, so each
// line goes in whole with one write, at the end, one tool at a time (a
// stream in append mode would seek to the end and write in pieces, and two
// tools could write at the same place).
#pragma once

#include <string>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

inline void AppendLogLine(const char* log, const std::string& line) {
  if (log == nullptr || *log == '\0') return;
#ifdef _WIN32
  // Opened for appending only, a line still went missing once under Wine:
  // a lock taken far past any line makes the tools append one at a time,
  // whatever the system does with appends.
  HANDLE file = CreateFileA(log, GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  OVERLAPPED far_byte{};
  far_byte.OffsetHigh = 0x40000000;
  const bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &far_byte) != 0;
  LARGE_INTEGER end{};
  SetFilePointerEx(file, end, nullptr, FILE_END);
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  if (locked) UnlockFileEx(file, 0, 1, 0, &far_byte);
  CloseHandle(file);
#else
  const int file = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (file < 0) return;
  const ssize_t written = write(file, line.data(), line.size());
  static_cast<void>(written);
  close(file);
#endif
}
