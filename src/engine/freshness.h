// Make mode's one answer to "is this target current?", as ninja's scan and
// deps log are one. The builder asks Check when it reaches a step and tells
// Record once the step's tool has ended; everything else is this class's:
// the log of what made each target (command_log.h), the lock of each object
// directory, the lists the compilers write of what they read (read_list.h),
// the scanner that serves where a compiler writes none (include_scanner.h),
// and the digest of the compiler's environment. Thread-safe.
//
// A step is current when the old rule (target not older than source) leaves
// it out and nothing that made the target has changed since: the command,
// the environment, the stamps of the source and of every file the compiler
// read, where each include line of those files now finds its file, and the
// target's own stamp. When in doubt it is not.
//
// Two runs in one object directory take turns: the first to look at the
// directory's log holds an advisory lock beside it until its project's
// build has ended, and the other waits for it, saying so once. A directory
// has one log and one lock however its name is written. The system drops
// the lock of a run that was killed, so a stale one never holds up the
// next run.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/command_log.h"
#include "engine/include_scanner.h"
#include "engine/step.h"

namespace tolvex {

class Disk;
class DirectoryLock;

// The lock's file name, beside the log.
extern const char kCommandLockName[];

class Freshness {
 public:
  struct Options {
    // The Harbour include directory, searched last for Harbour sources.
    std::string harbour_include;
    bool unix_rules = true;
    // False for a run that starts no tool (a build script): only the times
    // of the source, its headers and the target count, the log is neither
    // read nor written, and nothing is removed.
    bool runs_tools = true;
    // Check says why a step runs.
    bool explain = false;
  };
  Freshness(Disk& disk, Options options);
  ~Freshness();

  // The compiler's environment as its tools run in it (a change of it is a
  // change of every step), and where to say that the run waits for another.
  void SetEnvironment(std::string_view text);
  void SetNotice(std::function<void(std::string_view)> notice) { notice_ = std::move(notice); }

  struct Answer {
    bool current = false;
    std::string why;  // when not current and explaining: what -explain says
  };
  // A step the build has reached. A step that is not current is made ready
  // to run: its target loses its log entry (in the file too) until it has
  // been made again, its source and headers are stamped before the tool
  // can see them, its old target goes (so that "not written" means absent,
  // whatever the file system's clock), and the compiler's list is cleared
  // for this run, or not asked for where its name is a file of the user's.
  // The first look at a directory's log takes its lock and may wait for it.
  Answer Check(Step& step);
  // The step's tool has ended; `good`: its result was judged good. The
  // compiler's list is read and removed, and a make-mode step whose tool
  // succeeded and wrote its target gets its log entry. False when the tool
  // said it succeeded but left no target where the build needs one (a
  // Harbour step, a C compile that stops the build on error): the step has
  // failed.
  bool Record(const Step& step, const StepResult& result, bool good);

  // The end of a project's build: each log that has grown well past its
  // live entries is rewritten without the dead ones, and every lock is
  // given up. Nothing is shown; a log that cannot be written is removed, so
  // that its targets are built again next time.
  void Save();
  // -clean: the lock of the directory of the log `file` is taken as a build
  // takes it (waiting for a build that holds it) and held until Save, where
  // a build may have run: where the log or the lock file is.
  void HoldForClean(const std::string& file);
  // -clean is done in the directory of the log `file`: the lock file goes
  // where a run waiting on it would notice (DirectoryLock::RemoveHeld).
  void RemoveHeldLockFile(const std::string& file);

 private:
  struct LogFile;
  struct Pending {
    os::TimeMs started = 0;
    // The files the compiler listed last time, stamped before the tool ran.
    std::vector<HeaderStamp> listed_before;
    std::optional<CommandLog::Entry> entry;  // a make-mode step's
  };

  bool LogSaysUpToDate(const Step& step, const os::FileStamp& target, const os::FileStamp& source,
                       std::string* why);
  void ForgetBeforeRun(const Step& step);
  void PrepareReadList(Step& step);
  std::optional<std::vector<std::string>> TakeReadList(const Step& step);
  void LogIfMade(const Step& step, bool succeeded, const std::vector<std::string>* read);
  // The log of that file's directory, locked; nullptr when `create` is
  // false and there is no log.
  LogFile* LogFor(const std::string& file, bool create);
  // LogFor(CommandLogFile(target), true): the log of the directory asked for
  // last is kept at hand, since a build asks for one directory's thousands
  // of times.
  LogFile* LogOfTarget(const std::string& target);
  void Append(LogFile& log, const std::string& line);
  // Takes the lock of the directory `dir` (empty or ending in a separator);
  // true when another run held it and this one waited, saying so once.
  bool TakeTurn(DirectoryLock& lock, const std::string& dir);
  // The entry the step would get if it ran now, without the target's stamp.
  CommandLog::Entry EntryFor(const Step& step, std::optional<os::FileStamp> source);
  // What the run knows of a file the compilers' lists name (they name the
  // same headers for many sources): its stamp, taken once, and what would
  // hide it for the search and directory asked for last.
  struct FileFacts {
    bool stamped = false;
    std::optional<os::FileStamp> stamp;
    std::optional<std::uint64_t> hiders;
    int hiders_search = 0;
    std::string hiders_dir;
  };
  FileFacts& FactsOf(const std::string& path);
  // The stamp, noting whether the file system keeps finer times than
  // whole seconds; and a stamp as a log entry may keep it.
  std::optional<os::FileStamp> Noted(std::optional<os::FileStamp> stamp);
  os::FileStamp Trusted(const os::FileStamp& stamp, os::TimeMs started) const;
  std::uint64_t HidersOf(FileFacts& facts, int search, std::string_view source_dir,
                         const std::string& path);
  // The digest a listed entry keeps of what would hide the files read.
  std::uint64_t HidersOfAll(const Step& step, const std::vector<HeaderStamp>& files);

  Disk& disk_;
  Options options_;
  std::mutex mutex_;
  IncludeScanner scanner_;
  std::uint64_t environment_ = 0;
  std::function<void(std::string_view)> notice_;
  bool told_waiting_ = false;
  std::unordered_map<std::string, std::unique_ptr<LogFile>> logs_;  // by directory identity
  std::string last_log_dir_;
  LogFile* last_log_ = nullptr;
  // -clean's, by directory.
  std::vector<std::pair<std::string, std::unique_ptr<DirectoryLock>>> held_;
  std::unordered_map<std::string, FileFacts> files_;
  // A stamp of this run has had a part finer than a second.
  std::atomic<bool> fine_times_{false};
  std::unordered_map<std::string, Pending> pending_;  // by target
};

// The file of the log that holds the target's entry.
std::string CommandLogFile(const std::string& target);

}  // namespace tolvex
