// Create-script mode: every step's command becomes a line of the build
// script instead of running; the script is written at the end of each
// project's build.
#pragma once

#include <set>
#include <string>

#include "engine/step_runner.h"

namespace tolvex {

class ScriptWriter : public StepRunner {
 public:
  void Submit(BuildRun& run, Step step) override;
  void SetVariable(BuildRun& run, std::string_view name, std::string_view value) override;
  void NeedDirectory(BuildRun& run, const std::string& dir) override;
  void EndProject(BuildRun& run, bool lSub) override;
  // The shell or cmd.exe reads the word back as the name, and runs nothing
  // hidden in it.
  std::string Word(const BuildRun& run, const std::string& path) const override;
  // A program or directory too: the shell would read "R&D" as two commands.
  std::string PathWord(const BuildRun& run, const std::string& path) const override;

 private:
  std::set<std::string> made_;  // directories the script makes, each once
};

}  // namespace tolvex
