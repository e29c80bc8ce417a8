// The log of make mode: for each target, the command that made it. One file
// per object directory, replaced as a whole at the end of a project's
// build. A step about to run first has a line appended that takes its
// target's entry away, so that a target written by a run that fails or is
// cut off never counts as made by its command. A log that is missing,
// damaged or written by something else reads as empty: everything is
// built again rather than anything refused.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace tolvex {

// The log's file name, in the object directory or the current one.
extern const char kCommandLogName[];

class CommandLog {
 public:
  // Reads the log's text; lines that cannot be read are left out.
  void Parse(std::string_view text);
  std::string Serialize() const;
  // The line that, appended to the log's file, takes the target's entry
  // away.
  static std::string ForgetLine(const std::string& target);

  // The command that made the target; nullptr when unknown.
  const std::string* Find(const std::string& target) const;
  void Record(const std::string& target, const std::string& command);
  void Forget(const std::string& target);

  // True once Record or Forget changed what Serialize gives.
  bool changed() const { return changed_; }
  void MarkSaved() { changed_ = false; }

 private:
  std::unordered_map<std::string, std::string> commands_;
  bool changed_ = false;
};

}  // namespace tolvex
