// What make mode knows during one run, beyond the times of a step's source
// and target: the log of what made each target (command_log.h) and the
// headers a source reads now (include_scanner.h). Shared by every runner
// through the step runner's StartStep and FinishStep; thread-safe.
//
// Two runs in one object directory take turns: the first to look at the
// directory's log holds an advisory lock beside it until its project's
// build has ended, and the other waits for it, saying so once. The system
// drops the lock of a run that was killed, so a stale one never holds up
// the next run.
#pragma once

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

// The lock's file name, beside the log.
extern const char kCommandLockName[];

class MakeState {
 public:
  // `harbour_include` is the Harbour include directory, searched last for
  // Harbour sources. Without `use_log` (a build script runs no tool, so it
  // can tell the log nothing) only the headers' times count besides the
  // source's and the target's.
  MakeState(std::string harbour_include, bool unix_rules, bool use_log);
  ~MakeState();

  // The compiler's environment as its tools run in it (a change of it is a
  // change of every step), and where to say that the run waits for another.
  void SetEnvironment(std::string_view text);
  void SetNotice(std::function<void(std::string_view)> notice) { notice_ = std::move(notice); }

  // For a step whose target is not older than its source: true when the
  // log says the target was made by the step's command, in the same
  // environment, from the source and headers as they are now, and the
  // target has not changed since. The source is read only when it has not
  // changed since, to follow its headers again. The first look at a
  // directory's log takes its lock (and may wait for it); nothing is
  // written. `target` and `source` are their stamps now.
  // `why`, when given, is set to what differs when the answer is false.
  bool LogSaysUpToDate(const Step& step, const os::FileStamp& target, const os::FileStamp& source,
                       std::string* why = nullptr);
  // The step is about to run: its target loses its log entry, in the file
  // too, until the step has succeeded, so that a failed or cut-off run
  // leaves it out of date. A make-mode step's source and headers are
  // stamped now, before the tool can see them.
  void ForgetBeforeRun(const Step& step);
  // The step ran; `succeeded`: its tool ended with success and its result
  // was judged good. Only a make-mode step whose tool wrote its target gets
  // its entry appended to the log, at once. `read`, when given, is the
  // compiler's own list of the files it read: the entry keeps those, each
  // with its stamp, in place of what the scanner found. A file whose stamp
  // differs from the one taken before the tool started, or that is newer
  // than that start, gets a stamp no file has, so that the next build runs
  // the step again (it may have been saved while the tool read it).
  void LogIfMade(const Step& step, bool succeeded,
                 const std::vector<std::string>* read = nullptr);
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
  // where a run waiting on it would notice (os::FileLock::RemoveHeld).
  void RemoveHeldLockFile(const std::string& file);

 private:
  struct LogFile;
  // The log of that file, locked; nullptr when `create` is false and there
  // is no log. `waited` is set when another run held the lock first.
  LogFile* LogFor(const std::string& file, bool create, bool* waited = nullptr);
  // LogFor(CommandLogFile(target), true): the log of the directory asked for
  // last is kept at hand, since a build asks for one directory's thousands
  // of times.
  LogFile* LogOfTarget(const std::string& target, bool* waited);
  void Append(const std::string& file, LogFile& log, const std::string& line);
  // Takes the lock of the directory `dir` (empty or ending in a separator);
  // true when another run held it and this one waited, saying so once.
  bool TakeTurn(os::FileLock& lock, const std::string& dir);
  // The entry the step would get if it ran now, without the target's stamp.
  CommandLog::Entry EntryFor(const Step& step, std::optional<os::FileStamp> source);

  std::mutex mutex_;
  IncludeScanner scanner_;
  bool use_log_;
  std::uint64_t environment_ = 0;
  std::function<void(std::string_view)> notice_;
  bool told_waiting_ = false;
  std::unordered_map<std::string, std::unique_ptr<LogFile>> logs_;  // by file name
  std::string last_log_dir_;
  LogFile* last_log_ = nullptr;
  // -clean's, by directory.
  std::vector<std::pair<std::string, std::unique_ptr<os::FileLock>>> held_;

  // A file's stamp, taken once per run (the compiler's lists name the same
  // headers for many sources).
  const std::optional<os::FileStamp>& StampOnce(const std::string& path);

  std::unordered_map<std::string, std::optional<os::FileStamp>> stamps_;
  struct Pending {
    os::TimeMs started = 0;
    // The files the compiler listed last time, stamped before the tool ran.
    std::vector<HeaderStamp> listed_before;
    std::optional<os::FileStamp> target_before;
    std::optional<CommandLog::Entry> entry;  // a make-mode step's
  };
  std::unordered_map<std::string, Pending> pending_;  // by target
};

// The file of the log that holds the target's entry.
std::string CommandLogFile(const std::string& target);

}  // namespace tolvex
