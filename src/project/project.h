// One unit of building: its files, compiler, options and sub-projects.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tolvex {

class HCompiler;
struct Context;

// A file of a project and its own extra compiler flags (none when absent).
struct FileEntry {
  std::string path;
  std::optional<std::string> flags;
};
using FileList = std::vector<FileEntry>;
using Keywords = std::vector<std::string>;
using ProjectVariables = std::vector<std::pair<std::string, std::string>>;

// What Open reads: a list of lines, or a text (a project text when it holds
// a line feed, else the name of a project file).
using ProjectSource = std::variant<std::vector<std::string>, std::string>;

// The arguments that the command line hands to WdProject::New.
struct ProjectOptions {
  FileList files;
  HCompiler* compiler = nullptr;
  std::optional<std::string> gtLib;
  std::optional<std::string> libs;
  std::optional<std::string> libsPath;
  std::optional<std::string> prgFlags;
  std::optional<std::string> cFlags;
  std::optional<std::string> outName;
  std::optional<std::string> objPath;
  bool lib = false;
  bool make = false;
  bool noGui = false;
};

class WdProject {
 public:
  std::string cFile;
  FileList aFiles;
  HCompiler* oComp = nullptr;
  std::string cGtLib;
  std::string cLibsDop;
  std::string cLibsPath;
  std::string cFlagsPrg;
  std::string cFlagsC;
  std::string cOutPath;
  std::string cOutName;
  std::string cObjPath;
  bool lLib = false;
  bool lMake = false;
  bool lExitOnErr = true;
  bool lHarbour = false;
  bool lGuiLib = true;
  bool lBuildRes = true;
  bool lGuiLinkFlag = false;
  bool lMt = false;
  std::optional<std::string> cDefFlagsC;
  std::optional<std::string> cDefFlagsL;
  std::optional<std::string> cDefFlagsLib;
  std::vector<std::unique_ptr<WdProject>> aProjects;

  // Builds a project from the command line; nullptr (after its message) when
  // no compiler was given and none has a known directory.
  static std::unique_ptr<WdProject> New(Context& ctx, ProjectOptions options);

  // Loads a project file (project_loader.cc); nullptr after its message.
  // `parent_vars` is null for a main project.
  static std::unique_ptr<WdProject> Open(Context& ctx, const ProjectSource& source,
                                         HCompiler* compiler, const Keywords& keywords,
                                         const FileList& files,
                                         const ProjectVariables* parent_vars);
};

}  // namespace tolvex
