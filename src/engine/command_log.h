// The log of make mode: for each target, what made it: the command, the
// compiler's environment, the stamps (time and size) of the source and of
// every header it read, by the path each resolved to, what would have
// hidden those files on the search path, and the target's own stamp right
// after its step. One file per object directory. A step about
// to run first has a line appended that takes its target's entry away, and
// one that succeeded has its entry appended, so that a failed or cut-off
// run leaves out exactly what it did not finish; the file is rewritten
// compacted once it has grown well past its live entries. A log that is
// missing, damaged or written by something else reads as empty:
// everything is built again rather than anything refused.
#pragma once

#include <cstdint>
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
    std::uint64_t environment = 0;  // EnvironmentDigest of what the tool ran in
    os::FileStamp target;           // right after the step
    // The source when its step started; nullopt when it could not be read.
    std::optional<os::FileStamp> source;
    std::vector<IncludeLine> includes;  // the source's include lines then
    std::vector<HeaderStamp> headers;   // every header read, by path
    // The headers are the compiler's own list of what it read (no include
    // lines then): only their stamps are compared, nothing is scanned.
    bool listed = false;
    // With a list: ResolutionDigest of the files listed, taken when the
    // step ran; nullopt when not known.
    std::optional<std::uint64_t> resolved;
    bool operator==(const Entry&) const = default;
  };

  // Reads the log's text; lines that cannot be read are left out. Returns
  // false when the text is not a log of this kind at all.
  bool Parse(std::string_view text);
  std::string Serialize() const;
  // The line that, appended to the log's file, takes the target's entry
  // away; the one that gives it its entry.
  static std::string ForgetLine(const std::string& target);
  static std::string EntryLine(const std::string& target, const Entry& entry);

  // What the log knows of the target; nullptr when nothing.
  const Entry* Find(const std::string& target) const;
  void Record(const std::string& target, Entry entry);
  void Forget(const std::string& target);
  std::size_t size() const { return entries_.size(); }
  // The lines Parse read: one per entry written, forgotten or not.
  std::size_t lines_read() const { return lines_read_; }

 private:
  std::unordered_map<std::string, Entry> entries_;
  std::size_t lines_read_ = 0;
};

// A digest of the text of a compiler's environment, written in each entry.
std::uint64_t EnvironmentDigest(std::string_view text);

}  // namespace tolvex
