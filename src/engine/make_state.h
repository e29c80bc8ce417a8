// What make mode knows during one run, beyond the times of a step's source
// and target: the headers its source includes (include_scanner.h) and the
// command that made its target (command_log.h). Shared by every runner
// through CanBeLeftOut and ReportStepResult; thread-safe.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/command_log.h"
#include "engine/include_scanner.h"
#include "engine/step.h"

namespace tolvex {

class MakeState {
 public:
  // `harbour_include` is the Harbour include directory, searched last for
  // Harbour sources. Without `use_log` (a build script runs no tool, so it
  // can tell the log nothing) only the headers count besides the times.
  MakeState(std::string harbour_include, bool unix_rules, bool use_log);

  // For a step whose target is not older than its source: true when the
  // log says the target was made by the step's command and no header of
  // the source is newer than the target. The source is read only when the
  // log does not know its include lines at its present time.
  bool IsCurrent(const Step& step, os::TimeMs target_time, os::TimeMs source_time);
  // The step is about to run: its target loses its log entry, in the file
  // too, until the step has succeeded, so that a failed or cut-off run
  // leaves it out of date.
  void WillRun(const Step& step);
  // The step ran; `succeeded`: its tool ended with success and its result
  // was judged good. Only a make-mode step is logged.
  void Ran(const Step& step, bool succeeded);
  // Writes every log that changed, each replaced as a whole. Nothing is
  // shown; a log that cannot be written is removed, so that its targets are
  // built again next time.
  void Save();

 private:
  CommandLog& LogFor(const std::string& file);

  std::mutex mutex_;
  IncludeScanner scanner_;
  bool use_log_;
  std::unordered_map<std::string, CommandLog> logs_;  // by file name
  // The target's time when its step was found out of date.
  std::unordered_map<std::string, std::optional<os::TimeMs>> time_before_;
};

// The file of the log that holds the target's entry.
std::string CommandLogFile(const std::string& target);

}  // namespace tolvex
