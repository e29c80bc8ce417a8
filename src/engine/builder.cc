#include "engine/builder.h"

#include <algorithm>

#include "engine/command_runner.h"
#include "engine/disk.h"
#include "engine/make_state.h"
#include "engine/read_list.h"
#include "process/messages.h"
#include "process/run_state.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

namespace {

constexpr const char kHarbourNotStarted[] = "Error: the Harbour compiler didn't start";
constexpr const char kCompilerNotStarted[] = "Error: the compiler didn't start";
constexpr const char kResourceNotStarted[] = "Error: the resource compiler didn't start";

// A step that "did it" may still fail once judged: no later step starts
// before it is.
bool MayHaveFailed(const StepResult& result) { return !result.started || result.exit_code != 0; }

std::string StatusName(const Step& step) {
  if (!IsEmpty(step.title)) return step.title;
  if (!step.inputs.empty()) return FileNameExt(step.inputs.front());
  return step.command.substr(0, step.command.find(' '));
}

}  // namespace

Builder::Builder(RunState& run, CommandRunner& runner, MakeState& make, Disk& disk,
                 BuildOptions options)
    : run_(run),
      runner_(runner),
      make_(make),
      disk_(disk),
      options_(options),
      status_(run.console) {
  options_.jobs = std::max(options_.jobs, 1);
}

Outcome Builder::Build(std::vector<Step> steps, std::vector<std::string>& erase) {
  entries_.clear();
  order_.reset();  // it holds the names of the steps it took
  steps_ = std::move(steps);  // a running step's place never moves
  entries_.reserve(steps_.size());
  for (Step& step : steps_) entries_.emplace_back(step);
  // One job starts each step once every step before it is reported: only
  // several need to know which earlier steps a step waits for.
  if (options_.jobs > 1) order_.emplace(!run_.platform().lUnix);
  ordered_ = 0;
  erase_ = &erase;
  start_time_ = BuildStartTime();
  next_report_ = 0;
  ended_count_ = 0;
  running_ = 0;
  link_reached_ = false;
  failure_ = Outcome::kSucceeded;
  while (true) {
    if (os::Interrupted()) return StopInterrupted();
    bool progressed = true;
    while (progressed) {
      progressed = ReportReady();
      if (StartReady()) progressed = true;
    }
    if (next_report_ == entries_.size() || running_ == 0) break;
    ShowStatus();
    AwaitOne();
  }
  status_.Erase();
  // A link that ran has shown its own result line.
  if (failure_ != Outcome::kSucceeded && !link_reached_) Progress("Error...", kProgressResult);
  return failure_;
}

// Starts the waiting steps whose turn has come, earliest first, while the
// runner has room. None starts more than kAheadPerJob places per job after
// the next to report, so that what waits to be shown is bounded by the job
// count, not by the build (behind one slow first compile, thousands of
// outputs). Make mode looks at the files when a step starts, once the steps
// before that write them have run, as the serial build would see them.
bool Builder::StartReady() {
  // After Ctrl-C no tool starts; the loop ends the build.
  if (failure_ != Outcome::kSucceeded || os::Interrupted()) return false;
  bool started = false;
  const std::size_t ahead = kAheadPerJob * static_cast<std::size_t>(options_.jobs);
  const std::size_t end = std::min(entries_.size(), next_report_ + ahead);
  for (std::size_t i = next_report_; i < end && runner_.CanRunMore(false); ++i) {
    Entry& entry = entries_[i];
    if (entry.state == State::kEnded && MayHaveFailed(entry.result)) break;
    if (entry.state != State::kWaiting || StartsAfter(i) > next_report_) continue;
    if (!runner_.CanRunMore(!entry.step.may_run_remotely)) continue;
    started = true;
    if (!Reach(entry)) {
      // Reported before any later step starts, so that one job keeps the
      // serial order (a step after it may read what it would have made).
      entry.state = State::kLeftOut;
      ++ended_count_;
      return true;
    }
    entry.state = State::kRunning;
    ++running_;
    last_started_ = StatusName(entry.step);
    // The last step with nothing else running: no other can start beside it.
    const bool alone = running_ == 1 && i + 1 == entries_.size();
    if (alone) ShowStatus();
    runner_.StartCommand(i, entry.step, alone);
  }
  return started;
}

// Where the index-th step may start: once the steps before the index
// returned are reported. The next step to report may always start, and one
// reported already holds nothing back, so the order takes a step's files
// only when a later step asks while that one is unreported: a build whose
// steps all end as they are reached (a no-op) orders nothing.
std::size_t Builder::StartsAfter(std::size_t index) {
  if (!order_ || index == next_report_) return index;
  for (ordered_ = std::max(ordered_, next_report_); ordered_ <= index; ++ordered_) {
    entries_[ordered_].after = order_->Add(entries_[ordered_].step, ordered_);
  }
  return entries_[index].after;
}

// Reports the steps that have ended, in order, up to the first that has
// not. After a failure the serial build would have stopped: later steps
// are not reported, and what those that ran made is kept only where make
// mode can use it.
bool Builder::ReportReady() {
  bool progressed = false;
  while (next_report_ < entries_.size()) {
    Entry& entry = entries_[next_report_];
    if (entry.state == State::kRunning) break;
    if (entry.state == State::kWaiting && failure_ == Outcome::kSucceeded) break;
    if (entry.state == State::kEnded) {
      if (failure_ != Outcome::kSucceeded) {
        KeepOrRemoveUnreached(entry);
      } else {
        status_.Erase();
        Report(entry, runner_.RunsTools() ? &entry.result : nullptr);
      }
    } else if (entry.state == State::kLeftOut && failure_ == Outcome::kSucceeded) {
      Report(entry, nullptr);
    }
    entry.state = State::kDone;
    entry.result = StepResult{};  // the output has been shown: its memory goes
    ++next_report_;
    progressed = true;
  }
  return progressed;
}

// The start of a step's life, when the build reaches it: false when it is
// left out (make mode finds its target up to date; a build script has a
// step scripted always). A step that will run loses its target's log entry
// until it has succeeded; then its file is written and its old files go
// and, for a tool, a command too long for the system becomes its long form
// (the response file is written, and erased at the end), the command is
// shown when its tool runs now, and the old outputs go when the step says.
bool Builder::Reach(Entry& entry) {
  Step& step = entry.step;
  const bool checked = !step.inputs.empty() && !step.outputs.empty() &&
                       (runner_.RunsTools() || !step.scripted_always);
  std::string* why = options_.explain ? &entry.why : nullptr;
  if (checked && step.skip_when_current) {
    const std::optional<os::FileStamp> target = disk_.TargetStamp(step.outputs.front());
    const std::optional<os::FileStamp> source =
        target ? disk_.Stamp(step.inputs.front()) : std::nullopt;
    // Equal times count as up to date.
    if (target && source && target->time >= source->time &&
        (!step.logged || make_.LogSaysUpToDate(step, *target, *source, why))) {
      return false;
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
    entry.target_before = target;
  } else if (why) {
    *why = "this step runs on every build";
  }
  if (checked && step.logged) make_.ForgetBeforeRun(step);
  // The compiler adds to its list (gcc) or may leave an old one (Harbour,
  // after a failure): the list read after the step must be this run's.
  if (runner_.RunsTools() && !step.read_list_file.empty()) disk_.RemoveFile(step.read_list_file);
  if (step.write_before) disk_.WriteFile(step.write_before->file, step.write_before->text);
  for (const std::string& file : step.remove_when_reached) {
    disk_.RemoveFile(file);
    runner_.RemoveBeforeCommand(file);
  }
  erase_->insert(erase_->end(), step.erase_when_reached.begin(), step.erase_when_reached.end());
  if (step.kind == StepKind::kLink) link_reached_ = true;
  if (!runner_.RunsTools()) return true;
  if (step.long_form && TooLong(step.command)) {
    disk_.WriteFile(step.long_form->file, step.long_form->text);
    erase_->push_back(step.long_form->file);
    step.command = step.long_form->command;
  }
  if (options_.jobs == 1) {
    Explain(entry);
    ShowStepCommand(step);
  }
  if (step.remove_outputs_first) {
    for (const std::string& output : step.outputs) disk_.RemoveFile(output);
  }
  return true;
}

// The end of a step's life, in build order. `result`: what its tool gave,
// nullptr when no tool ran (the step was left out or went into the script).
// A tool's output is shown (under its command, for a worker's step), its
// result judged and, in make mode, logged; a failure is the project's. A
// step that succeeded or was left out puts an intermediate target on the
// erase list, and one that ran its temporary files.
void Builder::Report(Entry& entry, const StepResult* result) {
  const Step& step = entry.step;
  if (result) {
    if (options_.jobs > 1) {
      Explain(entry);
      ShowStepCommand(step);
    }
    if (result->started) Progress(result->output);
    // The one reason the system gives that is known here: say it.
    if (!result->started) {
      if (std::optional<std::string> why = TooLong(step.command)) Progress(*why);
      if (!result->ran_out.empty()) Progress(result->ran_out);
    }
    bool good = Judge(step, *result, true);
    if (good && WroteNoTarget(entry)) {
      Progress("Error: " + step.outputs.front() + " was not written");
      good = false;
    }
    if (step.logged) {
      make_.LogIfMade(step, good && result->started && result->exit_code == 0,
                      entry.read ? &*entry.read : nullptr);
    }
    // What a failed tool left (an old target it did not replace, or one it
    // half wrote) goes, as make's .DELETE_ON_ERROR has it: a build that
    // goes on after the failure (exitonerr=off) must not link it.
    if (!good || MayHaveFailed(*result)) {
      for (const std::string& output : step.outputs) disk_.RemoveFile(output);
    }
    if (!good) {
      const bool wrote_nothing = step.kind == StepKind::kLink && result->started &&
                                 result->exit_code == 0;
      failure_ = wrote_nothing ? Outcome::kOutputMissing : Outcome::kToolFailed;
      return;
    }
  }
  if (step.target_is_intermediate) erase_->push_back(step.outputs.front());
  if (result) erase_->insert(erase_->end(), step.temporary.begin(), step.temporary.end());
}

// True when the result lets the build go on; `show`: the lines that say
// why not, and the link's result line, are shown.
bool Builder::Judge(const Step& step, const StepResult& result, bool show) {
  auto not_started = [&](const char* line) {
    if (show) Progress(line);
    return false;
  };
  switch (step.kind) {
    case StepKind::kHarbour:
      if (!result.started) return not_started(kHarbourNotStarted);
      return result.exit_code == 0 &&
             std::string_view(result.output).find("Error") == std::string_view::npos;
    case StepKind::kCompile:
      if (!result.started) return not_started(kCompilerNotStarted);
      // A compile that fails stops the build only when exitonerr says so.
      return !(step.stops_on_error && (result.exit_code != 0 || HASERROR(result.output)));
    case StepKind::kResource:
      if (!result.started) return not_started(kResourceNotStarted);
      return result.exit_code == 0;
    case StepKind::kLink: {
      // The output counts only when the linker wrote it during this build
      // and did not then exit non-zero or die from a signal.
      const std::string& out = step.outputs.front();
      const std::optional<os::FileStamp> written = disk_.TargetStamp(out);
      const bool made = result.exit_code == 0 && written && written->time > start_time_;
      if (show && !made && step.link_clues) ExplainLinkFailure(*step.link_clues, result);
      if (show) {
        Progress(made ? out + " created successfully!" : "Error. Can't create " + out,
                 kProgressResult);
      }
      return made;
    }
  }
  return false;
}

// A step that ran beside the failure, not reported: make mode keeps and
// logs the target of a step that may be left out, made by a tool that
// succeeded, so that the next build need not make it again; anything else
// it made goes, as the serial build would never have made it.
void Builder::KeepOrRemoveUnreached(Entry& entry) {
  const Step& step = entry.step;
  const StepResult& result = entry.result;
  const bool usable = runner_.RunsTools() && step.skip_when_current && !MayHaveFailed(result) &&
                      Judge(step, result, false) && !WroteNoTarget(entry);
  if (step.logged) make_.LogIfMade(step, usable, entry.read ? &*entry.read : nullptr);
  if (!usable) {
    for (const std::string& output : step.outputs) disk_.RemoveFile(output);
  }
}

// The tools have been told to end: once they have, nothing they left
// half-written may stay to pass for up to date.
Outcome Builder::StopInterrupted() {
  status_.Erase();
  while (running_ > 0) AwaitOne();
  for (std::size_t i = next_report_; i < entries_.size(); ++i) {
    if (entries_[i].state != State::kEnded) continue;
    for (const std::string& output : entries_[i].step.outputs) disk_.RemoveFile(output);
  }
  return Outcome::kInterrupted;
}

void Builder::AwaitOne() {
  CommandResult ended = runner_.WaitForCommand();
  Entry& entry = entries_[ended.id];
  entry.result = std::move(ended.result);
  TakeReadList(entry);
  entry.state = State::kEnded;
  --running_;
  ++ended_count_;
}

// The compiler's list of what the step read, once its tool has ended: read
// and removed, so that none is ever left in the object directory. A list
// that cannot be read leaves the step to the scanner, as one not written.
void Builder::TakeReadList(Entry& entry) {
  const Step& step = entry.step;
  entry.read.reset();
  if (!runner_.RunsTools() || step.read_list_file.empty()) return;
  std::optional<std::string> text = disk_.ReadFile(step.read_list_file);
  if (!text) return;
  disk_.RemoveFile(step.read_list_file);
  if (step.read_list_format == ReadListFormat::kHarbour) {
    entry.read = ParseHarbourList(*text, [&](const std::string& file) {
      return disk_.Stamp(file).has_value();
    });
  } else {
    entry.read = ParseMakeRules(*text);
  }
}

// A make-mode step whose tool said it succeeded and left its target as it
// was (or did not make it), as a launcher that skipped the compile does, has
// failed: a later build would take the old target for this one's.
bool Builder::WroteNoTarget(const Entry& entry) const {
  const Step& step = entry.step;
  if (!runner_.RunsTools() || !step.skip_when_current || !entry.result.started ||
      entry.result.exit_code != 0) {
    return false;
  }
  if (step.kind != StepKind::kHarbour && !(step.kind == StepKind::kCompile && step.stops_on_error)) {
    return false;
  }
  const std::optional<os::FileStamp> now = disk_.TargetStamp(step.outputs.front());
  return !now || now == entry.target_before;
}

void Builder::Explain(const Entry& entry) {
  if (!options_.explain || entry.why.empty()) return;
  const std::string& target =
      entry.step.outputs.empty() ? entry.step.title : entry.step.outputs.front();
  run_.console.Write("explain: " + target + ": " + entry.why + run_.platform().cLineEnd);
}

std::optional<std::string> Builder::TooLong(const std::string& command) const {
  return options_.command_line_limit ? os::CommandLineTooLong(command, *options_.command_line_limit)
                                     : os::CommandLineTooLong(command);
}

// After a failed link's output: the Harbour functions it found missing or
// defined twice, and where a missing one is.
void Builder::ExplainLinkFailure(const LinkClues& clues, const StepResult& result) {
  if (!result.started) return;
  const std::vector<std::string> lines = ExplainFailedLink(std::string_view(result.output), clues);
  if (lines.empty()) return;
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += run_.platform().cLineEnd;
    text += line;
  }
  Progress(text);
}

// The "> command" line, under the step's title.
void Builder::ShowStepCommand(const Step& step) {
  Progress("> " + step.command, kProgressLine, step.title);
}

void Builder::Progress(std::string_view text, int kind, std::string_view title) {
  SHOWPROGRESS(run_, text, kind, title);
}

void Builder::ShowStatus() {
  if (!options_.show_status) return;
  if (running_ == 0) {
    status_.Erase();
    return;
  }
  status_.Show(ended_count_, entries_.size(), last_started_);
}

os::TimeMs BuildStartTime() {
  const os::TimeMs now = os::Now();
  return std::max(now - 1000, os::LocalMidnight(now));
}

}  // namespace tolvex
