#include "engine/freshness.h"

#include <algorithm>
#include <limits>

#include "engine/disk.h"
#include "engine/read_list.h"
#include "engine/target_check.h"
#include "os/platform.h"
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
// A file system that keeps whole seconds (FAT keeps two) gives a file
// saved twice within that span one stamp: an input stamped on a whole
// second this close before the step's start may have changed unseen after
// its stamp was taken.
constexpr os::TimeMs kCoarseSpan = 2000;
const os::FileStamp kNeverStamp{-1, std::numeric_limits<std::uint64_t>::max()};

bool OnAWholeSecond(os::TimeMs time) { return time % 1000 == 0; }

// A step whose tool must leave its target: one that says it succeeded and
// did not has failed (a launcher that skipped the compile, say), since a
// later build would take the old target for this one's.
// What tells the step's compiler where its headers are.
std::string_view SearchText(const Step& step) {
  return step.include_options ? std::string_view(*step.include_options)
                              : std::string_view(step.command);
}

// What the digest of a listed entry's hiders starts from, and how each
// file's is mixed in (FNV-1a over its bytes).
constexpr std::uint64_t kNoHiders = 14695981039346656037ULL;
void MixIn(std::uint64_t& digest, std::uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) {
    digest ^= (value >> shift) & 0xff;
    digest *= 1099511628211ULL;
  }
}

bool MustWriteTarget(const Step& step) {
  return step.skip_when_current &&
         (step.kind == StepKind::kHarbour || (step.kind == StepKind::kCompile && step.stops_on_error));
}

}  // namespace

struct Freshness::LogFile {
  std::string file;  // the name it was first asked for by
  std::unique_ptr<DirectoryLock> lock;
  CommandLog log;
  bool valid = false;             // the file is a log that lines may be appended to
  bool ends_with_line_end = true;
  std::size_t lines = 0;          // entry and forget lines in the file
};

Freshness::Freshness(Disk& disk, Options options)
    : disk_(disk),
      options_(std::move(options)),
      scanner_(disk, options_.harbour_include, options_.unix_rules) {}

Freshness::~Freshness() = default;

void Freshness::SetEnvironment(std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  environment_ = EnvironmentDigest(text);
  scanner_.ReadEnvironment();
}

Freshness::Answer Freshness::Check(Step& step) {
  Answer answer;
  std::string* why = options_.explain ? &answer.why : nullptr;
  // A build script has a step scripted always whatever is current now.
  const bool checked = !step.inputs.empty() && !step.outputs.empty() &&
                       (options_.runs_tools || !step.scripted_always);
  if (checked && step.skip_when_current) {
    // The directory's turn first: after a wait for another run, the files
    // are looked at as that run left them.
    if (options_.runs_tools && step.logged) {
      std::lock_guard<std::mutex> lock(mutex_);
      LogOfTarget(step.outputs.front());
    }
    const std::optional<os::FileStamp> target = Noted(disk_.TargetStamp(step.outputs.front()));
    const std::optional<os::FileStamp> source =
        target ? Noted(disk_.Stamp(step.inputs.front())) : std::nullopt;
    // Equal times count as up to date.
    if (target && source && target->time >= source->time &&
        (!step.logged || LogSaysUpToDate(step, *target, *source, why))) {
      answer.current = true;
      return answer;
    }
    if (why && why->empty()) {
      if (!target) {
        *why = "there is no target";
      } else if (!source) {
        *why = step.inputs.front() + " is missing";
      } else if (target->time < source->time) {
        *why = step.inputs.front() + " is newer than the target";
      } else {
        *why = "the times alone are looked at";
      }
    }
  } else if (why) {
    *why = "this step runs on every build";
  }
  if (!options_.runs_tools) return answer;
  if (checked && step.logged) {
    ForgetBeforeRun(step);
    // An old target must not pass for the one this run makes.
    for (const std::string& output : step.outputs) disk_.RemoveFile(output);
  }
  PrepareReadList(step);
  return answer;
}

// gcc adds to its list, and Harbour may leave an old one after a failure:
// the list read after the step must be this run's. gcc's goes to a name of
// Tolvex's own; Harbour's is always <name>.d in its output directory, so
// where a file or directory of that name is the user's, Harbour is asked
// for none and the scanner serves.
void Freshness::PrepareReadList(Step& step) {
  if (step.read_list_file.empty()) return;
  if (step.read_list_format == ReadListFormat::kMake) {
    disk_.RemoveFile(step.read_list_file);
    return;
  }
  if (!disk_.Exists(step.read_list_file)) return;
  step.read_list_file.clear();
  step.read_list_format = ReadListFormat::kNone;
  step.env.clear();
}

bool Freshness::Record(const Step& step, const StepResult& result, bool good) {
  std::optional<std::vector<std::string>> read = TakeReadList(step);
  const bool succeeded = result.started && result.exit_code == 0;
  bool written = true;
  if (options_.runs_tools && succeeded && MustWriteTarget(step)) {
    written = disk_.TargetStamp(step.outputs.front()).has_value();
  }
  if (step.logged) LogIfMade(step, good && written && succeeded, read ? &*read : nullptr);
  return written;
}

// The compiler's list of what the step read, once its tool has ended: read
// and removed, so that none is ever left behind. A list that cannot be read
// leaves the step to the scanner, as one not written.
std::optional<os::FileStamp> Freshness::Noted(std::optional<os::FileStamp> stamp) {
  if (stamp && !OnAWholeSecond(stamp->time)) fine_times_.store(true, std::memory_order_relaxed);
  return stamp;
}

// A stamp that cannot tell the file as the tool read it from the file
// saved again within a coarse file system's span: logged as no file's
// stamp, so that the next build runs the step again. Where this run has
// seen a time with a finer part, the file system keeps finer times, and a
// whole second is chance; a stamp after the start (a tree from a clock
// ahead) was not taken within a span the tool's run shares.
os::FileStamp Freshness::Trusted(const os::FileStamp& stamp, os::TimeMs started) const {
  const bool racy = stamp.time <= started && stamp.time + kCoarseSpan > started;
  const bool coarse = !fine_times_.load(std::memory_order_relaxed) && OnAWholeSecond(stamp.time);
  return racy && coarse ? kNeverStamp : stamp;
}

std::optional<std::vector<std::string>> Freshness::TakeReadList(const Step& step) {
  if (!options_.runs_tools || step.read_list_file.empty()) return std::nullopt;
  std::optional<std::string> text = disk_.ReadFile(step.read_list_file);
  if (!text) return std::nullopt;
  disk_.RemoveFile(step.read_list_file);
  if (step.read_list_format == ReadListFormat::kHarbour) {
    return ParseHarbourList(*text, [&](const std::string& file) {
      return disk_.Stamp(file).has_value();
    });
  }
  return ParseMakeRules(*text);
}

bool Freshness::LogSaysUpToDate(const Step& step, const os::FileStamp& target_stamp,
                                const os::FileStamp& source_stamp, std::string* why) {
  auto differs = [why](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  const std::string& target = step.outputs.front();
  const std::string& source = step.inputs.front();
  if (!options_.runs_tools) {
    std::optional<os::TimeMs> newest =
        scanner_.NewestInclude(source, SearchText(step), step.includes);
    if (!newest || *newest <= target_stamp.time) return true;
    return differs("a header is newer than the target");
  }
  std::lock_guard<std::mutex> lock(mutex_);
  const CommandLog::Entry* entry = LogOfTarget(target)->log.Find(target);
  if (!entry) return differs("no log entry");
  if (entry->command != step.command) return differs("the command changed");
  if (entry->environment != environment_) return differs("the compiler's environment changed");
  if (target_stamp != entry->target) return differs("the target changed since it was made");
  if (!entry->source || source_stamp != *entry->source) return differs(source + " changed");
  if (entry->listed) {
    // Each file looked up once, for its stamp and for what would hide it.
    const int search = scanner_.SearchId(source, SearchText(step), step.includes);
    const std::string_view source_dir = DirectoryPart(source);
    std::uint64_t hiders = kNoHiders;
    for (const HeaderStamp& header : entry->headers) {
      FileFacts& facts = FactsOf(header.path);
      if (!facts.stamped) {
        facts.stamp = Noted(disk_.Stamp(header.path));
        facts.stamped = true;
      }
      if (!facts.stamp) return differs(header.path + " is missing");
      if (*facts.stamp != header.stamp) return differs(header.path + " changed");
      MixIn(hiders, HidersOf(facts, search, source_dir, header.path));
    }
    // A list says what was read, not what was looked for: a file created
    // earlier on the search path than one read would be read next time.
    if (entry->resolved != hiders) return differs("an include line now finds another file");
    return true;
  }
  if (scanner_.ReadsTheSameHeaders(source, SearchText(step), step.includes, entry->includes,
                                   entry->headers)) {
    return true;
  }
  return differs("the compiler gave no list, and the headers found by scanning changed");
}

Freshness::FileFacts& Freshness::FactsOf(const std::string& path) {
  return files_.try_emplace(path).first->second;
}

std::uint64_t Freshness::HidersOf(FileFacts& facts, int search, std::string_view source_dir,
                                  const std::string& path) {
  if (!facts.hiders || facts.hiders_search != search || facts.hiders_dir != source_dir) {
    facts.hiders = scanner_.ProbeDigest(search, source_dir, path);
    facts.hiders_search = search;
    facts.hiders_dir = source_dir;
  }
  return *facts.hiders;
}

std::uint64_t Freshness::HidersOfAll(const Step& step, const std::vector<HeaderStamp>& files) {
  const std::string& source = step.inputs.front();
  const int search = scanner_.SearchId(source, SearchText(step), step.includes);
  const std::string_view source_dir = DirectoryPart(source);
  std::uint64_t hiders = kNoHiders;
  for (const HeaderStamp& file : files) {
    MixIn(hiders, HidersOf(FactsOf(file.path), search, source_dir, file.path));
  }
  return hiders;
}

// The step is about to run: its target loses its log entry, in the file
// too, until the step has succeeded, so that a failed or cut-off run leaves
// it out of date. A make-mode step's source and headers are stamped now,
// before the tool can see them.
void Freshness::ForgetBeforeRun(const Step& step) {
  const std::string& target = step.outputs.front();
  std::lock_guard<std::mutex> lock(mutex_);
  Pending& pending = pending_[target];
  pending.started = disk_.Now();
  pending.entry.reset();
  pending.listed_before.clear();
  if (step.skip_when_current) {
    pending.entry = EntryFor(step, Noted(disk_.Stamp(step.inputs.front())));
  }
  LogFile* log = LogFor(CommandLogFile(target), step.skip_when_current);
  const CommandLog::Entry* old = log ? log->log.Find(target) : nullptr;
  if (!old) return;
  if (old->listed && pending.entry) {
    for (const HeaderStamp& header : old->headers) {
      if (std::optional<os::FileStamp> now = Noted(disk_.Stamp(header.path))) {
        pending.listed_before.push_back({header.path, *now});
      }
    }
  }
  log->log.Forget(target);
  Append(*log, CommandLog::ForgetLine(target));
}

// Only a make-mode step whose tool wrote its target gets its entry
// appended to the log, at once. `read`, when given, is the compiler's own
// list of the files it read: the entry keeps those, each with its stamp, in
// place of what the scanner found. A file whose stamp differs from the one
// taken before the tool started, or that is newer than that start, gets a
// stamp no file has, so that the next build runs the step again (it may
// have been saved while the tool read it); so does one whose whole-second
// stamp lies within a coarse file system's span of the start.
void Freshness::LogIfMade(const Step& step, bool succeeded, const std::vector<std::string>* read) {
  if (!options_.runs_tools) return;
  const std::string& target = step.outputs.front();
  const std::optional<os::FileStamp> written = Noted(disk_.Stamp(target));
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = pending_.find(target);
  if (found == pending_.end()) return;
  Pending pending = std::move(found->second);
  pending_.erase(found);
  // The old target went before the tool ran: one there now is this run's.
  if (!succeeded || !written || !pending.entry) return;
  CommandLog::Entry entry = std::move(*pending.entry);
  entry.target = *written;
  if (read && entry.source) {
    // What was known before the tool started: the scanner's headers.
    std::unordered_map<std::string, os::FileStamp> before;
    for (const HeaderStamp& header : entry.headers) before.emplace(header.path, header.stamp);
    for (const HeaderStamp& header : pending.listed_before) before.emplace(header.path, header.stamp);
    std::vector<HeaderStamp> listed;
    for (const std::string& file : *read) {
      if (file == step.inputs.front()) continue;
      std::optional<os::FileStamp> now = Noted(disk_.Stamp(file));
      files_.erase(file);
      auto known = before.find(file);
      if (!now || (known != before.end() && known->second != *now) ||
          (known == before.end() && now->time >= pending.started - kClockTick)) {
        now = kNeverStamp;
      }
      listed.push_back({file, *now});
    }
    entry.includes.clear();
    entry.headers = std::move(listed);
    entry.listed = true;
    entry.resolved = HidersOfAll(step, entry.headers);
  }
  if (entry.source) entry.source = Trusted(*entry.source, pending.started);
  for (HeaderStamp& header : entry.headers) header.stamp = Trusted(header.stamp, pending.started);
  LogFile* log = LogFor(CommandLogFile(target), true);
  std::string line = CommandLog::EntryLine(target, entry);
  log->log.Record(target, std::move(entry));
  Append(*log, log->ends_with_line_end ? line : "\n" + line);
}

void Freshness::Save() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [dir, log] : logs_) {
    const std::size_t live = log->log.size();
    if (!log->valid || log->lines <= kLinesBeforeCompaction || log->lines <= 3 * live) continue;
    if (!disk_.ReplaceFile(log->file, log->log.Serialize())) disk_.RemoveFile(log->file);
  }
  last_log_ = nullptr;
  last_log_dir_.clear();
  logs_.clear();  // the locks go with them
  held_.clear();
  pending_.clear();
}

void Freshness::HoldForClean(const std::string& file) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string dir = FileDirectory(file);
  if (!disk_.TargetStamp(file) && !disk_.TargetStamp(dir + kCommandLockName)) return;
  TakeTurn(*held_.emplace_back(dir, disk_.NewLock()).second, dir);
}

void Freshness::RemoveHeldLockFile(const std::string& file) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string dir = FileDirectory(file);
  auto held = std::find_if(held_.begin(), held_.end(),
                           [&](const auto& entry) { return entry.first == dir; });
  if (held == held_.end() || !held->second->locked()) return;
  held->second->RemoveHeld(dir + kCommandLockName);
}

bool Freshness::TakeTurn(DirectoryLock& lock, const std::string& dir) {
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

Freshness::LogFile* Freshness::LogFor(const std::string& file, bool create) {
  // "obj/" and "./obj/" are one directory: one log, one lock (a second lock
  // of the same file would wait for this run itself).
  const std::string dir = FileDirectory(file);
  const std::string identity = FileIdentity(
      options_.unix_rules ? Platform::Unix() : Platform::Windows(), dir.empty() ? "." : dir);
  if (auto known = logs_.find(identity); known != logs_.end()) return known->second.get();
  if (!create && !disk_.Stamp(file)) return nullptr;
  auto log = std::make_unique<LogFile>();
  log->file = file;
  log->lock = disk_.NewLock();
  TakeTurn(*log->lock, dir);
  // Looked at once the lock is held: the other run may have just written it.
  const std::optional<os::FileStamp> stamp = Noted(disk_.Stamp(file));
  std::optional<std::string> text;
  if (stamp && stamp->size <= kLargestLog && !disk_.IsSymbolicLink(file)) text = disk_.ReadFile(file);
  if (text) {
    log->valid = log->log.Parse(*text);
    log->ends_with_line_end = text->empty() || text->back() == '\n';
    log->lines = log->log.lines_read();
  }
  return logs_.emplace(identity, std::move(log)).first->second.get();
}

Freshness::LogFile* Freshness::LogOfTarget(const std::string& target) {
  const std::string_view dir = DirectoryPart(target);
  if (last_log_ && dir == last_log_dir_) return last_log_;
  last_log_ = LogFor(CommandLogFile(target), true);
  last_log_dir_ = dir;
  return last_log_;
}

// A log that cannot say what this run did must not speak for its targets.
void Freshness::Append(LogFile& log, const std::string& line) {
  if (!log.valid) {
    log.valid = disk_.ReplaceFile(log.file, log.log.Serialize());
    log.ends_with_line_end = true;
    log.lines = log.log.size();
  } else if (disk_.AppendToFile(log.file, line)) {
    ++log.lines;
    return;
  } else {
    log.valid = false;
  }
  if (!log.valid) disk_.RemoveFile(log.file);
}

CommandLog::Entry Freshness::EntryFor(const Step& step, std::optional<os::FileStamp> source) {
  CommandLog::Entry entry;
  entry.command = step.command;
  entry.environment = environment_;
  if (!source) return entry;
  std::optional<std::vector<IncludeLine>> lines =
      ReadIncludes(disk_, step.inputs.front(), step.includes);
  if (!lines) return entry;
  entry.source = source;
  entry.includes = std::move(*lines);
  entry.headers =
      scanner_.DependenciesOf(step.inputs.front(), SearchText(step), step.includes, entry.includes)
          .headers;
  return entry;
}

std::string CommandLogFile(const std::string& target) {
  return FileDirectory(target) + kCommandLogName;
}

}  // namespace tolvex
