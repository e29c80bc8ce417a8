#include "engine/make_state.h"

#include "util/paths.h"

namespace tolvex {

namespace {

// The step's command, and the include lines of its source at that time;
// without the lines when the source cannot be read.
CommandLog::Entry EntryFor(const Step& step, std::optional<os::TimeMs> source_time) {
  CommandLog::Entry entry;
  entry.command = step.command;
  std::optional<std::vector<IncludeLine>> lines =
      ReadIncludes(step.inputs.front(), step.includes);
  if (source_time && lines) {
    entry.source_time = source_time;
    entry.includes = std::move(*lines);
  }
  return entry;
}

}  // namespace

MakeState::MakeState(std::string harbour_include, bool unix_rules, bool use_log)
    : scanner_(std::move(harbour_include), unix_rules), use_log_(use_log) {}

bool MakeState::IsCurrent(const Step& step, os::TimeMs target_time, os::TimeMs source_time) {
  const std::string& target = step.outputs.front();
  const std::string& source = step.inputs.front();
  std::optional<os::TimeMs> newest;
  if (!use_log_) {
    newest = scanner_.NewestInclude(source, step.command, step.includes);
    return !newest || *newest <= target_time;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  CommandLog& log = LogFor(CommandLogFile(target));
  const CommandLog::Entry* entry = log.Find(target);
  if (!entry || entry->command != step.command) return false;
  if (entry->source_time != source_time) {
    log.Record(target, EntryFor(step, source_time));
    entry = log.Find(target);
  }
  newest = scanner_.NewestInclude(source, step.command, step.includes, entry->includes);
  return !newest || *newest <= target_time;
}

void MakeState::WillRun(const Step& step) {
  if (!use_log_) return;
  const std::string& target = step.outputs.front();
  const std::string file = CommandLogFile(target);
  std::lock_guard<std::mutex> lock(mutex_);
  time_before_[target] = os::LastWriteTime(target);
  CommandLog& log = LogFor(file);
  if (!log.Find(target)) return;
  log.Forget(target);
  // A log that cannot say so any more must not speak for the target.
  if (!os::AppendToFile(file, CommandLog::ForgetLine(target))) os::RemoveFile(file);
}

void MakeState::Ran(const Step& step, bool succeeded) {
  if (!use_log_) return;
  const std::string& target = step.outputs.front();
  const std::optional<os::TimeMs> written = os::LastWriteTime(target);
  std::lock_guard<std::mutex> lock(mutex_);
  auto before = time_before_.find(target);
  // A target the tool did not write is still the old one, whatever it says.
  const bool rewritten = before == time_before_.end() || before->second != written;
  if (before != time_before_.end()) time_before_.erase(before);
  CommandLog& log = LogFor(CommandLogFile(target));
  const std::optional<os::TimeMs> source_time = os::LastWriteTime(step.inputs.front());
  if (succeeded && written && rewritten && step.skip_when_current) {
    log.Record(target, EntryFor(step, source_time));
  } else {
    log.Forget(target);
  }
}

void MakeState::Save() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [file, log] : logs_) {
    if (!log.changed()) continue;
    if (!os::ReplaceFileContent(file, log.Serialize())) os::RemoveFile(file);
    log.MarkSaved();
  }
}

CommandLog& MakeState::LogFor(const std::string& file) {
  auto [it, added] = logs_.try_emplace(file);
  if (added) {
    if (std::optional<std::string> text = os::ReadFile(file)) it->second.Parse(*text);
  }
  return it->second;
}

std::string CommandLogFile(const std::string& target) {
  return FileDirectory(target) + kCommandLogName;
}

}  // namespace tolvex
