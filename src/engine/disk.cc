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
  return os::StampOf(path).has_value() || os::IsDirectory(path);
}

bool RealDisk::WriteFile(const std::string& path, std::string_view text) {
  return WriteWholeFile(path, text);
}

}  // namespace tolvex
