// A disk in memory for the engine's tests, as ninja tests its scan and deps
// log on a VirtualFileSystem: files with their bytes and a stamp,
// directories, a clock the test moves, a time resolution (a file system
// that keeps whole seconds), writes that can be refused, and directory
// locks that are busy while another holder has them. Names are compared
// after "./" and doubled separators are taken out, so "./obj/x.o" and
// "obj/x.o" are one file. For one thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/disk.h"

namespace tolvex::testing {

class VirtualDisk : public Disk {
 public:
  // --- Disk. TargetStamp takes no wildcards.
  std::optional<os::FileStamp> TargetStamp(const std::string& name) override;
  std::optional<os::FileStamp> Stamp(const std::string& path) override;
  bool Exists(const std::string& path) override;
  bool IsSymbolicLink(const std::string& path) override;
  bool WriteFile(const std::string& path, std::string_view text) override;
  bool ReplaceFile(const std::string& path, std::string_view bytes) override;
  bool AppendToFile(const std::string& path, std::string_view bytes) override;
  std::optional<std::string> ReadFile(const std::string& path) override;
  void RemoveFile(const std::string& path) override;
  os::TimeMs Now() override { return now_; }
  std::unique_ptr<DirectoryLock> NewLock() override;

  // --- The clock. A file written gets the clock's time rounded down to the
  // resolution (1 ms unless set).
  void SetTime(os::TimeMs now) { now_ = now; }
  void Tick(os::TimeMs ms) { now_ += ms; }
  void SetResolution(os::TimeMs ms) { resolution_ = ms; }

  // --- Arranging.
  // A file of these bytes written now, or with this time.
  void Write(const std::string& path, std::string_view bytes);
  void Write(const std::string& path, std::string_view bytes, os::TimeMs time);
  void SetFileTime(const std::string& path, os::TimeMs time);
  void MakeDirectory(const std::string& path);
  // The file at the path is a symbolic link (to bytes of its own); a
  // replace puts a file in the link's place.
  void MakeSymbolicLink(const std::string& path, std::string_view bytes);
  // Writes, replaces and appends to the file fail and leave it as it was.
  void RefuseWrites(const std::string& path) { refused_.insert(Normal(path)); }
  // Called when a lock asked to wait finds another holder; a lock still
  // held after it fails (a wait that would never end).
  std::function<void(const std::string& path)> while_waiting;

  // --- Looking, without counting.
  std::optional<std::string> Contents(const std::string& path) const;
  std::optional<os::FileStamp> StampNow(const std::string& path) const;
  bool HasFile(const std::string& path) const { return files_.count(Normal(path)) != 0; }
  int reads(const std::string& path) const { return Count(reads_, path); }
  int stats(const std::string& path) const { return Count(stats_, path); }
  // Waits for a lock held by another, and every one that failed.
  int waits() const { return waits_; }

 private:
  class HeldLock;
  struct File {
    std::string bytes;
    os::TimeMs time = 0;
    bool symbolic_link = false;
  };
  static std::string Normal(const std::string& path);
  static int Count(const std::map<std::string, int>& counts, const std::string& path);
  os::TimeMs Rounded() const;
  bool IsDirectory(const std::string& normal) const;
  bool Writable(const std::string& normal) const;

  os::TimeMs now_ = 0;
  os::TimeMs resolution_ = 1;
  std::map<std::string, File> files_;
  std::map<std::string, os::TimeMs> directories_;
  std::set<std::string> refused_;
  std::map<std::string, const HeldLock*> lock_holders_;
  std::map<std::string, int> reads_;
  std::map<std::string, int> stats_;
  int waits_ = 0;
};

}  // namespace tolvex::testing
