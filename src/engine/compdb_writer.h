// -compdb: no tool runs; every C compile step of the build, sub-projects
// included, goes into compile_commands.json in the current directory, for
// clangd and the editors that read a compilation database.
#pragma once

#include <string>
#include <vector>

#include "engine/step_runner.h"

namespace tolvex {

struct Platform;

constexpr char kCompDbName[] = "compile_commands.json";

struct CompileCommand {
  std::string directory;  // absolute, the build's current directory
  std::string file;       // the source, as the command names it
  std::string output;     // the object
  std::vector<std::string> arguments;
};

// The database: a JSON array, one object per compile, lines ended by the
// platform's line end.
std::string CompDbText(const std::vector<CompileCommand>& commands, const Platform& platform);

class CompDbWriter : public StepRunner {
 public:
  void Submit(BuildRun& run, Step step) override;
  // The file is written whole at the end of each project, so that the last
  // one holds every compile, as the build script is.
  void EndProject(BuildRun& run, bool lSub) override;

 private:
  std::vector<CompileCommand> commands_;
};

}  // namespace tolvex
