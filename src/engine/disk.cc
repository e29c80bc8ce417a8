/*
 * Passes the engine's disk requests on to the os layer, adding only the wildcard handling of
 * target names, a wider test of existence and a lock object that wraps the system's file lock.
 */
#include "engine/disk.h"

#include <algorithm>

#include "util/paths.h"

namespace tolvex {

std::optional<os::FileStamp> RealDisk::TargetStamp(const std::string& name) {
  // FileExists matches wildcards too; a plain name needs one look.
  if (std::none_of(name.begin(), name.end(), [](char c) { return c == '*' || c == '?'; })) {
    return os::FileStampOf(name);
  }
  if (!os::FileExists(name)) return std::nullopt;
  return os::StampOf(name);
}

bool RealDisk::Exists(const std::string& path) {
  // A directory counts even without a stamp: Freshness::PrepareReadList must see one that bears
  // the list's name.
  return os::StampOf(path).has_value() || os::IsDirectory(path);
}

bool RealDisk::WriteFile(const std::string& path, std::string_view text) {
  return WriteWholeFile(path, text);
}

namespace {

class RealDirectoryLock : public DirectoryLock {
 public:
  Result Lock(const std::string& path, bool wait) override { return lock_.Lock(path, wait); }
  void Unlock() override { lock_.Unlock(); }
  bool RemoveHeld(const std::string& path) override { return lock_.RemoveHeld(path); }
  bool locked() const override { return lock_.locked(); }

 private:
  // Held by value, so it ends with its owner; Freshness::Save gives up locks by dropping their
  // owners.
  os::FileLock lock_;
};

}  // namespace

std::unique_ptr<DirectoryLock> RealDisk::NewLock() { return std::make_unique<RealDirectoryLock>(); }

}  // namespace tolvex
