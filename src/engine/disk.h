// The files the builder and make mode's freshness check look at, write and
// remove, behind one narrow interface (as ninja's DiskInterface), so that
// the engine's tests can see and arrange what a build does to the disk.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "os/os.h"

namespace tolvex {

// An exclusive lock of a directory's file, which other runs asking for it
// wait for (os::FileLock on the real disk). Given up when it goes.
class DirectoryLock {
 public:
  using Result = os::FileLock::Result;
  virtual ~DirectoryLock() = default;
  // The file is created when missing. kBusy: another holds it and `wait`
  // is false.
  virtual Result Lock(const std::string& path, bool wait) = 0;
  virtual void Unlock() = 0;
  // Removes the held lock's file and gives the lock up; false where the
  // file cannot go while held (it stays until Unlock).
  virtual bool RemoveHeld(const std::string& path) = 0;
  virtual bool locked() const = 0;
};

class Disk {
 public:
  virtual ~Disk() = default;
  // The stamp of the file a build would find under the name: for a target,
  // the file the existence test finds (a name may hold wildcards); for a
  // source, the file itself. nullopt when there is none.
  virtual std::optional<os::FileStamp> TargetStamp(const std::string& name) = 0;
  virtual std::optional<os::FileStamp> Stamp(const std::string& path) = 0;
  // True when anything is there under the name: a file, a directory, ...
  virtual bool Exists(const std::string& path) = 0;
  virtual bool IsSymbolicLink(const std::string& path) = 0;
  virtual bool WriteFile(const std::string& path, std::string_view text) = 0;
  // Puts the bytes in place of the file as one step: a reader sees the old
  // file or the new one, and a failed write leaves the old one.
  virtual bool ReplaceFile(const std::string& path, std::string_view bytes) = 0;
  // False when there is no such file or the bytes could not all be added.
  virtual bool AppendToFile(const std::string& path, std::string_view bytes) = 0;
  // The file's bytes; nullopt when it cannot be read.
  virtual std::optional<std::string> ReadFile(const std::string& path) = 0;
  // Removing a file that does not exist is silent.
  virtual void RemoveFile(const std::string& path) = 0;
  // The clock the file system's times are compared with.
  virtual os::TimeMs Now() = 0;
  virtual std::unique_ptr<DirectoryLock> NewLock() = 0;
};

// The real file system.
class RealDisk : public Disk {
 public:
  std::optional<os::FileStamp> TargetStamp(const std::string& name) override;
  std::optional<os::FileStamp> Stamp(const std::string& path) override { return os::StampOf(path); }
  bool Exists(const std::string& path) override;
  bool IsSymbolicLink(const std::string& path) override { return os::IsSymbolicLink(path); }
  bool WriteFile(const std::string& path, std::string_view text) override;
  bool ReplaceFile(const std::string& path, std::string_view bytes) override {
    return os::ReplaceFileContent(path, bytes);
  }
  bool AppendToFile(const std::string& path, std::string_view bytes) override {
    return os::AppendToFile(path, bytes);
  }
  std::optional<std::string> ReadFile(const std::string& path) override { return os::ReadFile(path); }
  void RemoveFile(const std::string& path) override { os::RemoveFile(path); }
  os::TimeMs Now() override { return os::Now(); }
  std::unique_ptr<DirectoryLock> NewLock() override;
};

}  // namespace tolvex
