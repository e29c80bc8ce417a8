// The log of make mode: for each target, the command that made it, and the
// include lines its source had at a given time, so that a source that has
// not changed since need not be read again. One file
// per object directory, replaced as a whole at the end of a project's
// build. A step about to run first has a line appended that takes its
// target's entry away, so that a target written by a run that fails or is
// cut off never counts as made by its command. A log that is missing,
// damaged or written by something else reads as empty: everything is
// built again rather than anything refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/include_scanner.h"
#include "os/os.h"

namespace tolvex {

// The log's file name, in the object directory or the current one.
extern const char kCommandLogName[];

class CommandLog {
 public:
  struct Entry {
    std::string command;
    std::optional<os::TimeMs> source_time;  // when the source had these lines
    std::vector<IncludeLine> includes;
    bool operator==(const Entry&) const = default;
  };

  // Reads the log's text; lines that cannot be read are left out.
  void Parse(std::string_view text);
  std::string Serialize() const;
  // The line that, appended to the log's file, takes the target's entry
  // away.
  static std::string ForgetLine(const std::string& target);

  // What the log knows of the target; nullptr when nothing.
  const Entry* Find(const std::string& target) const;
  void Record(const std::string& target, Entry entry);
  void Forget(const std::string& target);

  // True once Record or Forget changed what Serialize gives.
  bool changed() const { return changed_; }
  void MarkSaved() { changed_ = false; }

 private:
  std::unordered_map<std::string, Entry> entries_;
  bool changed_ = false;
};

}  // namespace tolvex
