#include "engine/make_state.h"

#include <algorithm>
#include <limits>

#include "util/paths.h"

namespace tolvex {

const char kCommandLockName[] = ".tolvex_lock";

namespace {

// A log larger than this is not read: no build of this kind writes one.
constexpr std::uint64_t kLargestLog = std::uint64_t{256} << 20;
// A log is rewritten without its dead lines once it holds more than this
// many lines and more than three for each live entry.
constexpr std::size_t kLinesBeforeCompaction = 100;
// A file system takes its times from a clock that may lag the one the step's
// start is read from by a tick: a file this close before the start may have
// been written after it.
constexpr os::TimeMs kClockTick = 20;

}  // namespace

struct MakeState::LogFile {
  os::FileLock lock;
  CommandLog log;
  bool valid = false;             // the file is a log that lines may be appended to
  bool ends_with_line_end = true;
  std::size_t lines = 0;          // entry and forget lines in the file
};

MakeState::MakeState(std::string harbour_include, bool unix_rules, bool use_log)
    : scanner_(std::move(harbour_include), unix_rules), use_log_(use_log) {}

MakeState::~MakeState() = default;

void MakeState::SetEnvironment(std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  environment_ = EnvironmentDigest(text);
}

bool MakeState::LogSaysUpToDate(const Step& step, const os::FileStamp& target_stamp,
                                const os::FileStamp& source_stamp, std::string* why) {
  auto differs = [why](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  const std::string& target = step.outputs.front();
  const std::string& source = step.inputs.front();
  if (!use_log_) {
    std::optional<os::TimeMs> newest =
        scanner_.NewestInclude(source, step.command, step.includes);
    if (!newest || *newest <= target_stamp.time) return true;
    return differs("a header is newer than the target");
  }
  std::lock_guard<std::mutex> lock(mutex_);
  bool waited = false;
  const CommandLog::Entry* entry = LogOfTarget(target, &waited)->log.Find(target);
  if (!entry) return differs("no log entry");
  if (entry->command != step.command) return differs("the command changed");
  if (entry->environment != environment_) return differs("the compiler's environment changed");
  // After a wait for another run, the files are looked at as that run left
  // them.
  const std::optional<os::FileStamp> target_now =
      waited ? os::StampOf(target) : std::optional(target_stamp);
  const std::optional<os::FileStamp> source_now =
      waited ? os::StampOf(source) : std::optional(source_stamp);
  if (!target_now) return differs("there is no target");
  if (!source_now) return differs(source + " is missing");
  if (target_now->time < source_now->time) return differs(source + " is newer than the target");
  if (*target_now != entry->target) return differs("the target changed since it was made");
  if (!entry->source || *source_now != *entry->source) return differs(source + " changed");
  if (entry->listed) {
    for (const HeaderStamp& header : entry->headers) {
      const std::optional<os::FileStamp>& now = StampOnce(header.path);
      if (!now) return differs(header.path + " is missing");
      if (*now != header.stamp) return differs(header.path + " changed");
    }
    return true;
  }
  if (scanner_.ReadsTheSameHeaders(source, step.command, step.includes, entry->includes,
                                   entry->headers)) {
    return true;
  }
  return differs("the compiler gave no list, and the headers found by scanning changed");
}

const std::optional<os::FileStamp>& MakeState::StampOnce(const std::string& path) {
  auto found = stamps_.find(path);
  if (found == stamps_.end()) found = stamps_.emplace(path, os::StampOf(path)).first;
  return found->second;
}

void MakeState::ForgetBeforeRun(const Step& step) {
  if (!use_log_) return;
  const std::string& target = step.outputs.front();
  const std::string file = CommandLogFile(target);
  std::lock_guard<std::mutex> lock(mutex_);
  Pending& pending = pending_[target];
  pending.started = os::Now();
  pending.target_before = os::StampOf(target);
  pending.entry.reset();
  pending.listed_before.clear();
  if (step.skip_when_current) pending.entry = EntryFor(step, os::StampOf(step.inputs.front()));
  LogFile* log = LogFor(file, step.skip_when_current);
  const CommandLog::Entry* old = log ? log->log.Find(target) : nullptr;
  if (!old) return;
  if (old->listed && pending.entry) {
    for (const HeaderStamp& header : old->headers) {
      if (std::optional<os::FileStamp> now = os::StampOf(header.path)) {
        pending.listed_before.push_back({header.path, *now});
      }
    }
  }
  log->log.Forget(target);
  Append(file, *log, CommandLog::ForgetLine(target));
}

void MakeState::LogIfMade(const Step& step, bool succeeded, const std::vector<std::string>* read) {
  if (!use_log_) return;
  const std::string& target = step.outputs.front();
  const std::optional<os::FileStamp> written = os::StampOf(target);
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = pending_.find(target);
  if (found == pending_.end()) return;
  Pending pending = std::move(found->second);
  pending_.erase(found);
  // A target the tool did not write is still the old one, whatever it says;
  // its entry went when the step started.
  if (!succeeded || !written || pending.target_before == written || !pending.entry) return;
  CommandLog::Entry entry = std::move(*pending.entry);
  entry.target = *written;
  if (read && entry.source) {
    // What was known before the tool started: the scanner's headers.
    std::unordered_map<std::string, os::FileStamp> before;
    for (const HeaderStamp& header : entry.headers) before.emplace(header.path, header.stamp);
    for (const HeaderStamp& header : pending.listed_before) before.emplace(header.path, header.stamp);
    const os::FileStamp never{-1, std::numeric_limits<std::uint64_t>::max()};
    std::vector<HeaderStamp> listed;
    for (const std::string& file : *read) {
      if (file == step.inputs.front()) continue;
      std::optional<os::FileStamp> now = os::StampOf(file);
      stamps_.erase(file);
      auto known = before.find(file);
      if (!now || (known != before.end() && known->second != *now) ||
          (known == before.end() && now->time >= pending.started - kClockTick)) {
        now = never;
      }
      listed.push_back({file, *now});
    }
    entry.includes.clear();
    entry.headers = std::move(listed);
    entry.listed = true;
  }
  const std::string file = CommandLogFile(target);
  LogFile* log = LogFor(file, true);
  std::string line = CommandLog::EntryLine(target, entry);
  log->log.Record(target, std::move(entry));
  Append(file, *log, log->ends_with_line_end ? line : "\n" + line);
}

void MakeState::Save() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [file, log] : logs_) {
    const std::size_t live = log->log.size();
    if (!log->valid || log->lines <= kLinesBeforeCompaction || log->lines <= 3 * live) continue;
    if (!os::ReplaceFileContent(file, log->log.Serialize())) os::RemoveFile(file);
  }
  last_log_ = nullptr;
  last_log_dir_.clear();
  logs_.clear();  // the locks go with them
  held_.clear();
  pending_.clear();
}

void MakeState::HoldForClean(const std::string& file) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string dir = FileDirectory(file);
  if (!os::FileExists(file) && !os::FileExists(dir + kCommandLockName)) return;
  TakeTurn(*held_.emplace_back(dir, std::make_unique<os::FileLock>()).second, dir);
}

void MakeState::RemoveHeldLockFile(const std::string& file) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string dir = FileDirectory(file);
  auto held = std::find_if(held_.begin(), held_.end(),
                           [&](const auto& entry) { return entry.first == dir; });
  if (held == held_.end() || !held->second->locked()) return;
  held->second->RemoveHeld(dir + kCommandLockName);
}

bool MakeState::TakeTurn(os::FileLock& lock, const std::string& dir) {
  const std::string lock_file = dir + kCommandLockName;
  if (lock.Lock(lock_file, false) != os::FileLock::kBusy) return false;
  if (notice_ && !told_waiting_) {
    notice_("Waiting for the other build in " + (dir.empty() ? std::string(".") : dir) +
            " to end...");
    told_waiting_ = true;
  }
  // Nothing of this project has run yet: an interruption while it waits
  // ends the run as it would between two steps.
  if (lock.Lock(lock_file, true) == os::FileLock::kInterrupted) os::ExitInterrupted();
  return true;
}

MakeState::LogFile* MakeState::LogFor(const std::string& file, bool create, bool* waited) {
  if (auto known = logs_.find(file); known != logs_.end()) return known->second.get();
  const std::optional<os::FileStamp> stamp = os::StampOf(file);
  if (!create && !stamp) return nullptr;
  auto log = std::make_unique<LogFile>();
  if (TakeTurn(log->lock, FileDirectory(file)) && waited) *waited = true;
  // Read once the lock is held: the other run may have just written it.
  std::optional<std::string> text;
  if (stamp && stamp->size <= kLargestLog && !os::IsSymbolicLink(file)) text = os::ReadFile(file);
  if (text) {
    log->valid = log->log.Parse(*text);
    log->ends_with_line_end = text->empty() || text->back() == '\n';
    log->lines = log->log.lines_read();
  }
  return logs_.emplace(file, std::move(log)).first->second.get();
}

MakeState::LogFile* MakeState::LogOfTarget(const std::string& target, bool* waited) {
  const std::string_view dir = DirectoryPart(target);
  if (last_log_ && dir == last_log_dir_) return last_log_;
  last_log_ = LogFor(CommandLogFile(target), true, waited);
  last_log_dir_ = dir;
  return last_log_;
}

// A log that cannot say what this run did must not speak for its targets.
void MakeState::Append(const std::string& file, LogFile& log, const std::string& line) {
  if (!log.valid) {
    log.valid = os::ReplaceFileContent(file, log.log.Serialize());
    log.ends_with_line_end = true;
    log.lines = log.log.size();
  } else if (os::AppendToFile(file, line)) {
    ++log.lines;
    return;
  } else {
    log.valid = false;
  }
  if (!log.valid) os::RemoveFile(file);
}

CommandLog::Entry MakeState::EntryFor(const Step& step, std::optional<os::FileStamp> source) {
  CommandLog::Entry entry;
  entry.command = step.command;
  entry.environment = environment_;
  if (!source) return entry;
  std::optional<std::vector<IncludeLine>> lines =
      ReadIncludes(step.inputs.front(), step.includes);
  if (!lines) return entry;
  entry.source = source;
  entry.includes = std::move(*lines);
  entry.headers =
      scanner_.DependenciesOf(step.inputs.front(), step.command, step.includes, entry.includes)
          .headers;
  return entry;
}

std::string CommandLogFile(const std::string& target) {
  return FileDirectory(target) + kCommandLogName;
}

}  // namespace tolvex
