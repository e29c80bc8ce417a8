// Where each included line of a project came from, and the checks that keep
// includes from growing the line list without end: a file may not include
// itself (directly or through others), includes nest only so deep, and they
// add only so many lines to one project level (the file's own lines do not
// count: they are bounded by the file).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tolvex {

struct Platform;

constexpr int kMaxIncludeDepth = 16;
constexpr std::size_t kMaxProjectLines = 65536;

// Title of every message about a refused include.
inline constexpr std::string_view kIncludeErrorTitle = "Include error";

struct IncludeFrame;
using IncludeFramePtr = std::shared_ptr<const IncludeFrame>;

// One file on the include path: the file and the one that included it.
struct IncludeFrame {
  std::string name;        // as written, for messages
  std::string key;         // the file as an absolute, folded path
  IncludeFramePtr parent;  // null for the outermost file
  int depth = 0;           // 0 for the project file, 1 for its includes, ...
};

// The frame of a project file itself, so that including it is refused too.
IncludeFramePtr ProjectFileFrame(std::string_view name, const Platform& platform);
// The frame of `name` included from a line that came from `from` (null for
// the project's own lines).
IncludeFramePtr IncludedFrame(const IncludeFramePtr& from, std::string_view name,
                              const Platform& platform);
// The message text when the include of `frame` must be refused; nullopt when
// it may go on. `lines_after` is the number of lines that includes would
// then have added to the project level.
std::optional<std::string> IncludeRefusal(const IncludeFrame& frame,
                                          std::size_t lines_after);

// The file a name stands for, for comparison: absolute, separators unified,
// "." and ".." folded, and in lower case where file names ignore case.
std::string IncludeKey(std::string_view name, const Platform& platform);

}  // namespace tolvex
