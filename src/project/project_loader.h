// Pieces of the project file loader shared by its files: the lines being
// read, the state of one project level, and the limits that keep a load
// finite.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "project/include_guard.h"
#include "project/project.h"

namespace tolvex {

// Sub-projects may nest this deep (the main project is level 0). Lines with
// two condition prefixes escape the block end, so a file can nest them by
// the thousand; each level copies the rest of its parent's lines.
constexpr int kMaxProjectNesting = 32;

// One line of the list and the include file it came from (null for the
// project's own lines). A list, so that an include inserts its lines in
// constant time however long the project has grown.
struct ProjectLine {
  std::string text;
  IncludeFramePtr from;
};
using ProjectLines = std::list<ProjectLine>;

// The state of one level of loading: one call of Open.
struct LoadState {
  LoadState(Context& ctx_in, const Keywords& keywords_in, int nesting_in)
      : ctx(ctx_in), keywords(keywords_in), nesting(nesting_in) {}

  Context& ctx;
  const Keywords& keywords;
  int nesting;

  std::unique_ptr<WdProject> prj = std::make_unique<WdProject>();
  ProjectLines lines;
  ProjectLines::iterator pos;  // the next line to read
  std::size_t included = 0;    // lines that includes have added to this level
  std::string cSrcPath;
  // The same directory with the variables' values, which a wildcard lists
  // (in create-script mode cSrcPath holds the script's references).
  std::string cSrcDir;
  HCompiler* oCompCur = nullptr;
  bool lCompPassed = true;
  ProjectVariables vars;
};

// Prints the message, marks the run as failed and returns false, so that a
// step can end the load with `return FailLoad(...)`.
bool FailLoad(Context& ctx, std::string_view title, std::string_view text);

// Loads a sub-project from its block of lines, at nesting level `nesting`.
std::unique_ptr<WdProject> LoadSubProject(Context& ctx, ProjectLines block,
                                          HCompiler* compiler, const Keywords& keywords,
                                          const ProjectVariables& vars, int nesting);

}  // namespace tolvex
