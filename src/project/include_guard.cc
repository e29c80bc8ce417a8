/*
 * Links each included file to the one that includes it and decides from the newest frame whether
 * the include is refused. Frames are immutable and own their parents through shared pointers, so a
 * chain lives as long as its last frame. Loops are found by comparing the normalized keys; the
 * names as written serve the messages.
 */
#include "project/include_guard.h"

#include <vector>

#include "os/platform.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

namespace {

// Both slash kinds and a colon in second place count on every platform.
bool IsAbsolute(std::string_view path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
  return path.size() > 1 && path[1] == ':';
}

// Drops empty and "." segments and folds ".." into its parent.
std::string FoldSegments(std::string_view path) {
  std::vector<std::string> kept;
  for (const std::string& segment : Split(path, '/')) {
    if (segment.empty() || segment == ".") continue;
    // "a/./b/../c" becomes "a/c", while a ".." with nothing before it to remove is kept, as in
    // "../../x". Only the text is folded; links on disk are not followed.
    if (segment == ".." && !kept.empty() && kept.back() != "..") {
      kept.pop_back();
      continue;
    }
    kept.push_back(segment);
  }
  // The empty segment before a leading slash was dropped above, so the root is put back here.
  std::string folded = StartsWith(path, "/") ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) folded += '/';
    folded += kept[i];
  }
  return folded;
}

// "app.wdprj -> a.inc -> b.inc": the include path that leads to `frame`.
std::string IncludePath(const IncludeFrame& frame) {
  std::string path = frame.name;
  for (const IncludeFrame* up = frame.parent.get(); up; up = up->parent.get()) {
    path = up->name + " -> " + path;
  }
  return path;
}

IncludeFramePtr MakeFrame(std::string_view name, const Platform& platform,
                          IncludeFramePtr parent, int depth) {
  return std::make_shared<const IncludeFrame>(
      IncludeFrame{std::string(name), IncludeKey(name, platform), std::move(parent), depth});
}

}  // namespace

std::string IncludeKey(std::string_view name, const Platform& platform) {
  std::string path = DROPQUOTES(name);
  // A relative name is completed from CURRPATH, not from the directory of the including file.
  if (!IsAbsolute(path)) path = CURRPATH() + path;
  path = ReplaceAll(path, "\\", "/");
  path = FoldSegments(path);
  // Off Unix, "Sub\A.inc" and "sub/a.inc" must give the same key, or a loop spelled in two ways
  // would be missed.
  return platform.lUnix ? path : Lower(path);
}

IncludeFramePtr ProjectFileFrame(std::string_view name, const Platform& platform) {
  return MakeFrame(name, platform, nullptr, 0);
}

IncludeFramePtr IncludedFrame(const IncludeFramePtr& from, std::string_view name,
                              const Platform& platform) {
  // Without an including frame the result has no parent but still counts as depth 1.
  return MakeFrame(name, platform, from, from ? from->depth + 1 : 1);
}

std::optional<std::string> IncludeRefusal(const IncludeFrame& frame,
                                          std::size_t lines_after) {
  // Only the files above this one are compared, so including a file twice side by side is no loop.
  for (const IncludeFrame* up = frame.parent.get(); up; up = up->parent.get()) {
    if (up->key == frame.key) {
      return frame.name + " includes itself (" + IncludePath(frame) + ")";
    }
  }
  // A depth equal to the limit is still accepted, and so is a line count equal to its limit below.
  if (frame.depth > kMaxIncludeDepth) {
    return frame.name + ": includes nested more than " +
           std::to_string(kMaxIncludeDepth) + " levels deep (" + IncludePath(frame) + ")";
  }
  if (lines_after > kMaxProjectLines) {
    return frame.name + ": the project would grow beyond " +
           std::to_string(kMaxProjectLines) + " lines";
  }
  return std::nullopt;
}

}  // namespace tolvex
