#include "engine/disk.h"

#include "util/paths.h"

namespace tolvex {

std::optional<os::FileStamp> RealDisk::TargetStamp(const std::string& name) {
  // FileExists matches wildcards too; a plain name needs one look.
  if (name.find_first_of("*?") == std::string::npos) return os::FileStampOf(name);
  if (!os::FileExists(name)) return std::nullopt;
  return os::StampOf(name);
}

bool RealDisk::WriteFile(const std::string& path, std::string_view text) {
  return WriteWholeFile(path, text);
}

}  // namespace tolvex
