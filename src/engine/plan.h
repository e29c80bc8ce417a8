// What a project's build will do, decided before anything runs: the flags
// derived from the project and the settings, and the steps in build order
// as plain values. Planning never changes the project, so a project built
// twice is built the same way twice, and a plan can be printed, compared
// and tested as a table.
#pragma once

#include <string>
#include <vector>

#include "engine/step.h"

namespace tolvex {

struct Context;
class RunState;
class WdProject;

// The flags a build derives from the project: plain_c=on leaves out the GUI
// library for a project without Harbour sources, and a terminal library
// (cGtLib) decides resources, GUI linking and a define for Harbour.
struct ProjectFlags {
  bool lGuiLib = false;
  bool lBuildRes = false;
  bool lGuiLinkFlag = false;
  std::string cFlagsPrg;  // the project's, with -d__<GT>__ for a terminal library
};

ProjectFlags DeriveFlags(const Context& ctx, const WdProject& project);

// How the commands of a plan are written: for the command runner, for the
// shell or cmd.exe that runs the build script, or for a compilation
// database (the compiler itself, without a launcher in front).
enum class CommandStyle { kRunner, kScript, kCompDb };

struct ProjectPlan {
  ProjectFlags flags;
  std::string obj_dir;  // "" or a directory ending in the separator
  std::string output;   // the program or library the last step makes
  // The object and output directories the steps write into, without their
  // trailing separator.
  std::vector<std::string> directories;
  std::vector<Step> steps;  // in build order
};

// The compiler's directories with their environment references expanded
// ("{path}" and "{hL}"): the build expands them before it shows the
// project's summary line, and the plan takes them.
struct ToolDirectories {
  std::string comp_dir;
  std::string hrb_lib_dir;
};
ToolDirectories ExpandToolDirectories(RunState& messages, const WdProject& project);

// The plan of the project's own files (its sub-projects have plans of
// their own). Expanding an environment reference may show a message, in
// `messages`; nothing is created or written.
ProjectPlan PlanProject(const Context& ctx, RunState& messages, const WdProject& project,
                        CommandStyle style, const ToolDirectories& tools);

}  // namespace tolvex
