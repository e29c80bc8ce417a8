// A serial runner whose tools are scripted: each step is recorded, and its
// tool "runs" in-process, writing the step's outputs as a real tool would
// and giving the scripted output and exit code. The run path (output shown,
// error tests, "didn't start", erase list, output check) is the real one.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/command_runner.h"
#include "os/os.h"

namespace tolvex::testing {

struct ScriptedTool {
  std::string output;
  int exit_code = 0;
  bool started = true;
  bool writes_outputs = true;
};

// Tools by the title of their step (a file name); any other tool succeeds
// silently. Run may be called from several threads at once.
class ScriptedTools {
 public:
  void Script(const std::string& title, ScriptedTool tool) { tools_[title] = std::move(tool); }

  StepResult Run(const Step& step) const {
    auto found = tools_.find(step.title);
    const ScriptedTool tool = found == tools_.end() ? ScriptedTool{} : found->second;
    if (!tool.started) return StepResult{};
    if (tool.writes_outputs) {
      for (const std::string& output : step.outputs) os::WriteFile(output, NextOutput());
    }
    return StepResult{true, OutputBuffer(tool.output), tool.exit_code, ""};
  }

 private:
  // Each output written is one byte longer than the one before, so that it
  // tells itself from the file it replaces however coarse the file
  // system's clock, as a real tool's output, written later, does.
  static std::string NextOutput() {
    static std::atomic<std::size_t> written{0};
    return "made" + std::string(written++ % 4096, '.');
  }

  std::map<std::string, ScriptedTool> tools_;
};

// The real runner with one job, whose tools are scripted.
class RecordingRunner : public RealCommandRunner {
 public:
  RecordingRunner()
      : RealCommandRunner({1, 1}, [this](const Step& step) { return Execute(step); }) {}

  // The tool of the step with this title (a file name) behaves so.
  void Script(const std::string& title, ScriptedTool tool) { tools_.Script(title, std::move(tool)); }

  std::vector<std::string> commands;  // every command run, in order
  std::vector<std::string> titles;    // their steps' titles
  // Called while a step's tool "runs", before it writes its outputs.
  std::function<void(const Step&)> while_running;
  // Called once the tool has written its outputs.
  std::function<void(const Step&)> after_running;

 protected:
  // What the tool of the step gives; a test's runner may do more.
  virtual StepResult Execute(const Step& step) {
    commands.push_back(step.command);
    titles.push_back(step.title);
    if (while_running) while_running(step);
    StepResult result = tools_.Run(step);
    if (after_running) after_running(step);
    return result;
  }

 private:
  ScriptedTools tools_;
};

}  // namespace tolvex::testing
