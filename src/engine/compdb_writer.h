// -compdb: no tool runs; every C compile step of the build, sub-projects
// included, goes into compile_commands.json in the current directory, for
// clangd and the editors that read a compilation database.
#pragma once

#include <string>
#include <vector>


namespace tolvex {

struct Platform;
struct ProjectPlan;
class RunState;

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

// The C compiles of the plan, in build order, added to `commands`. Nothing
// runs and nothing is written beside the sources.
void AddCompileCommands(const ProjectPlan& plan, const Platform& platform,
                        std::vector<CompileCommand>& commands);

// The database written whole, in the current directory; false after its
// message when it cannot be. The build writes it at the end of each
// project, so that the last one holds every compile, as the build script.
bool WriteCompDb(RunState& run, const std::vector<CompileCommand>& commands);

}  // namespace tolvex
