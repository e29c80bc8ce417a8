// What runs the commands of a build's steps: it only starts and waits, the
// way ninja's CommandRunner does. The builder (builder.h) owns everything
// else of a step's life. The real one runs tools (one at a time for the
// serial build, on worker threads for -jobs); the build-script writer
// appends each command to the script; the tests have a recording fake.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/step.h"

namespace tolvex {

class RunState;

// A step's command that has ended, by the number the builder gave it.
struct CommandResult {
  std::size_t id = 0;
  StepResult result;
};

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // False while no other command may start; `must_run_here`: the step's
  // tool runs on this machine (not through a launcher that sends it away).
  virtual bool CanRunMore(bool must_run_here) const = 0;
  // Starts the step's command. The step stays in place until its command
  // has been waited for. `alone`: nothing will run beside it, so it may run
  // on the calling thread.
  virtual void StartCommand(std::size_t id, const Step& step, bool alone) = 0;
  // Returns once a started command has ended. Only called while one runs.
  virtual CommandResult WaitForCommand() = 0;
  // False for a runner that runs no tool (the build-script writer): its
  // results carry no output, and nothing judges them.
  virtual bool RunsTools() const { return true; }
  // The compiler's environment variables and the directories the steps write
  // into, for a runner that must set or make them itself (the build
  // script); a build sets the variables and has made the directories.
  virtual void SetVariable(std::string_view name, std::string_view value) { (void)name, (void)value; }
  virtual void NeedDirectory(const std::string& dir) { (void)dir; }
  // A file the step's command must not find (an old library, which the
  // librarian would add to): a build has removed it, the build script
  // removes it before the command.
  virtual void RemoveBeforeCommand(const std::string& file) { (void)file; }
  // The end of a project's steps: false after its message when what the
  // runner makes could not be written.
  virtual bool EndProject() { return true; }
};

// Runs a step's tool and returns what it gave; may be called from several
// threads at once.
using ToolExecutor = std::function<StepResult(const Step&)>;

// Runs one command line through the console command runner; `env`, when
// given, changes the tool's own environment.
StepResult RunTool(const std::string& command, const os::ChildEnvironment* env = nullptr);

struct ParallelLimits {
  int jobs = 1;        // commands at once
  int local_jobs = 1;  // of them, commands that must run on this machine
};

// Runs tools. With one job, or for a step alone, the tool runs on the
// calling thread, at once; with more, each on a worker thread (a thread's
// first use costs the process fresh memory, and locked allocation after
// it). A tool that found the system out of descriptors or processes waits
// for another to end and tries again.
class RealCommandRunner : public CommandRunner {
 public:
  explicit RealCommandRunner(ParallelLimits limits,
                             ToolExecutor execute = [](const Step& step) {
                               return RunTool(step.command, &step.env);
                             });
  ~RealCommandRunner() override;
  RealCommandRunner(const RealCommandRunner&) = delete;
  RealCommandRunner& operator=(const RealCommandRunner&) = delete;

  bool CanRunMore(bool must_run_here) const override;
  void StartCommand(std::size_t id, const Step& step, bool alone) override;
  CommandResult WaitForCommand() override;

 private:
  struct Running {
    std::size_t id;
    bool local;
    std::thread worker;
  };
  bool AwaitRoom();

  ParallelLimits limits_;
  ToolExecutor execute_;
  int running_ = 0;
  int running_local_ = 0;
  std::vector<std::unique_ptr<Running>> workers_;

  std::mutex mutex_;
  std::condition_variable ended_signal_;
  std::deque<CommandResult> ended_;  // guarded by mutex_
  // Guarded by mutex_ as well: the tools started and not ended, those of
  // them that wait for room to start, and the ends so far.
  std::condition_variable room_signal_;
  int tools_running_ = 0;
  int waiting_for_room_ = 0;
  std::size_t tool_ends_ = 0;
};

// Create-script mode: each command becomes a line of the build script and
// "succeeds" at once; the script is written at the end of each project.
class ScriptRunner : public CommandRunner {
 public:
  explicit ScriptRunner(RunState& run) : run_(run) {}
  bool CanRunMore(bool) const override { return pending_.empty(); }
  void StartCommand(std::size_t id, const Step& step, bool alone) override;
  CommandResult WaitForCommand() override;
  bool RunsTools() const override { return false; }
  void SetVariable(std::string_view name, std::string_view value) override;
  void NeedDirectory(const std::string& dir) override;
  void RemoveBeforeCommand(const std::string& file) override;
  bool EndProject() override;

 private:
  RunState& run_;
  std::deque<std::size_t> pending_;
  std::vector<std::string> made_;  // directories the script makes, each once
};

}  // namespace tolvex
