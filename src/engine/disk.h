// The files the builder looks at, writes and removes, behind one narrow
// interface (as ninja's DiskInterface), so that the engine's tests can see
// and arrange what a build does to the disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "os/os.h"

namespace tolvex {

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
  virtual bool WriteFile(const std::string& path, std::string_view text) = 0;
  // The file's bytes; nullopt when it cannot be read.
  virtual std::optional<std::string> ReadFile(const std::string& path) = 0;
  // Removing a file that does not exist is silent.
  virtual void RemoveFile(const std::string& path) = 0;
};

// The real file system.
class RealDisk : public Disk {
 public:
  std::optional<os::FileStamp> TargetStamp(const std::string& name) override;
  std::optional<os::FileStamp> Stamp(const std::string& path) override { return os::StampOf(path); }
  bool Exists(const std::string& path) override;
  bool WriteFile(const std::string& path, std::string_view text) override;
  std::optional<std::string> ReadFile(const std::string& path) override { return os::ReadFile(path); }
  void RemoveFile(const std::string& path) override { os::RemoveFile(path); }
};

}  // namespace tolvex
