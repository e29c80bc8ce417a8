/*
 * Answers the disk calls from maps keyed by normalized names. Calls that take a path normalize it
 * first, while the private helpers IsDirectory and Writable expect a name already in that form.
 * Stamp, TargetStamp, Exists and ReadFile add to per-path counters; StampNow and Contents look
 * without counting. Locks from NewLock share the disk's holder map, so one lock sees what another
 * holds, and a held lock must be released before the disk goes away.
 */
#include "virtual_disk.h"

#include <vector>

namespace tolvex::testing {

class VirtualDisk::HeldLock : public DirectoryLock {
 public:
  explicit HeldLock(VirtualDisk& disk) : disk_(disk) {}
  ~HeldLock() override { Unlock(); }

  Result Lock(const std::string& path, bool wait) override {
    // Without this release first, locking the same path twice would find this object itself as the
    // holder.
    Unlock();
    const std::string name = Normal(path);
    if (disk_.IsDirectory(name)) return os::FileLock::kFailed;
    // The lock file appears, empty, even when the call then ends in kBusy; an existing file keeps
    // its bytes and time.
    if (!disk_.files_.count(name)) disk_.files_[name] = File{"", disk_.Rounded(), false};
    auto holder = disk_.lock_holders_.find(name);
    if (holder != disk_.lock_holders_.end()) {
      if (!wait) return os::FileLock::kBusy;
      ++disk_.waits_;
      if (disk_.while_waiting) disk_.while_waiting(path);
      // Looked up afresh because the callback may have unlocked the holder, which erases the entry
      // and leaves the iterator invalid.
      if (disk_.lock_holders_.count(name)) return os::FileLock::kFailed;
    }
    disk_.lock_holders_[name] = this;
    held_ = name;
    return os::FileLock::kLocked;
  }
  void Unlock() override {
    if (held_.empty()) return;
    disk_.lock_holders_.erase(held_);
    held_.clear();
  }
  bool RemoveHeld(const std::string& path) override {
    disk_.files_.erase(Normal(path));
    Unlock();
    return true;
  }
  bool locked() const override { return !held_.empty(); }

 private:
  VirtualDisk& disk_;
  std::string held_;  // normalized; "" when not locked
};

std::string VirtualDisk::Normal(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  // Runs one step past the end so that the last part is stored too: "/a//./b/" gives "/a/b", and
  // an empty path gives ".". A ".." is kept as an ordinary part.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') {
      part += path[i];
      continue;
    }
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
  }
  std::string normal = !path.empty() && path[0] == '/' ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) normal += (i ? "/" : "") + parts[i];
  return normal.empty() ? "." : normal;
}

int VirtualDisk::Count(const std::map<std::string, int>& counts, const std::string& path) {
  auto found = counts.find(Normal(path));
  return found == counts.end() ? 0 : found->second;
}

os::TimeMs VirtualDisk::Rounded() const {
  os::TimeMs rest = now_ % resolution_;
  // The remainder of a negative time is negative, so this makes it round down: at resolution 1000,
  // 1999 gives 1000 and -1 gives -1000. The resolution must not be 0.
  if (rest < 0) rest += resolution_;
  return now_ - rest;
}

bool VirtualDisk::IsDirectory(const std::string& normal) const {
  if (normal == "." || directories_.count(normal)) return true;
  // A file's parent directories are there too.
  const std::string prefix = normal == "/" ? normal : normal + "/";
  // Names sharing a prefix are adjacent in the sorted map, so the first one not below "obj/"
  // settles whether "obj" has a file under it.
  auto after = files_.lower_bound(prefix);
  return after != files_.end() && after->first.compare(0, prefix.size(), prefix) == 0;
}

bool VirtualDisk::Writable(const std::string& normal) const {
  return !refused_.count(normal) && !IsDirectory(normal);
}

// Unlike Stamp, gives nothing for a directory, though the call is still counted.
std::optional<os::FileStamp> VirtualDisk::TargetStamp(const std::string& name) {
  ++stats_[Normal(name)];
  auto found = files_.find(Normal(name));
  if (found == files_.end()) return std::nullopt;
  return os::FileStamp{found->second.time, found->second.bytes.size()};
}

std::optional<os::FileStamp> VirtualDisk::Stamp(const std::string& path) {
  ++stats_[Normal(path)];
  return StampNow(path);
}

std::optional<os::FileStamp> VirtualDisk::StampNow(const std::string& path) const {
  const std::string name = Normal(path);
  if (auto found = files_.find(name); found != files_.end()) {
    return os::FileStamp{found->second.time, found->second.bytes.size()};
  }
  if (!IsDirectory(name)) return std::nullopt;
  auto made = directories_.find(name);
  // A directory known only from the files under it has no time of its own and gets 0.
  return os::FileStamp{made == directories_.end() ? 0 : made->second, 0};
}

bool VirtualDisk::Exists(const std::string& path) {
  ++stats_[Normal(path)];
  return files_.count(Normal(path)) || IsDirectory(Normal(path));
}

bool VirtualDisk::IsSymbolicLink(const std::string& path) {
  auto found = files_.find(Normal(path));
  return found != files_.end() && found->second.symbolic_link;
}

bool VirtualDisk::WriteFile(const std::string& path, std::string_view text) {
  const std::string name = Normal(path);
  if (!Writable(name)) return false;
  // Only bytes and time are set, so a symbolic link stays a link here, while ReplaceFile clears
  // the mark.
  File& file = files_[name];
  file.bytes = text;
  file.time = Rounded();
  return true;
}

bool VirtualDisk::ReplaceFile(const std::string& path, std::string_view bytes) {
  const std::string name = Normal(path);
  if (!Writable(name)) return false;
  files_[name] = File{std::string(bytes), Rounded(), false};
  return true;
}

bool VirtualDisk::AppendToFile(const std::string& path, std::string_view bytes) {
  const std::string name = Normal(path);
  auto found = files_.find(name);
  // Appending never creates a file.
  if (found == files_.end() || !Writable(name)) return false;
  found->second.bytes += bytes;
  found->second.time = Rounded();
  return true;
}

std::optional<std::string> VirtualDisk::ReadFile(const std::string& path) {
  ++reads_[Normal(path)];
  return Contents(path);
}

std::optional<std::string> VirtualDisk::Contents(const std::string& path) const {
  auto found = files_.find(Normal(path));
  if (found == files_.end()) return std::nullopt;
  return found->second.bytes;
}

void VirtualDisk::RemoveFile(const std::string& path) { files_.erase(Normal(path)); }

std::unique_ptr<DirectoryLock> VirtualDisk::NewLock() { return std::make_unique<HeldLock>(*this); }

void VirtualDisk::Write(const std::string& path, std::string_view bytes) {
  Write(path, bytes, Rounded());
}

void VirtualDisk::Write(const std::string& path, std::string_view bytes, os::TimeMs time) {
  // Skips the Writable check and keeps the given time unrounded, so a test can arrange even a
  // refused path.
  files_[Normal(path)] = File{std::string(bytes), time, false};
}

void VirtualDisk::SetFileTime(const std::string& path, os::TimeMs time) {
  // The file must exist, since at() throws std::out_of_range otherwise.
  files_.at(Normal(path)).time = time;
}

void VirtualDisk::MakeDirectory(const std::string& path) { directories_[Normal(path)] = Rounded(); }

void VirtualDisk::MakeSymbolicLink(const std::string& path, std::string_view bytes) {
  files_[Normal(path)] = File{std::string(bytes), Rounded(), true};
}

}  // namespace tolvex::testing
