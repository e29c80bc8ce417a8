// The global build settings of one run: what the configuration and the tool
// discovery found, what the command line switched on, and the script text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "os/platform.h"

namespace tolvex {

// What the run does with the project, decided once by MAIN from the command
// line: build it, write its build script (-creatscr), write its compilation
// database (-compdb) or clean it (-clean).
enum class RunMode { kBuild, kCreateScript, kCompDb, kClean };

struct Settings {
  explicit Settings(const Platform& platform);

  Platform platform;  // lUnix, separator, line end, cExeExt

  std::string cIniPath;
  bool lQuiet = false;

  std::string cHrbPath;
  std::string cHrbBinPath;
  std::string cHrbIncPath;
  std::string cHrbDefFlags = "-n -q -w";
  // plain_c=on: a build without Harbour sources needs neither Harbour nor
  // the GUI library; written back only where set.
  bool lPlainC = false;

  std::string cGuiId = "wendix";
  std::string cGuiPath;
  std::string cGuiIncPath;
  std::string cGuiLibPath;

  bool lHrbPathIni = false;
  bool lHrbBinPathIni = false;
  bool lHrbIncPathIni = false;
  bool lGuiPathIni = false;
  // The Harbour root came from HB_PATH, HB_ROOT or a search, not from the
  // file, and its bin directory holds no Harbour compiler: it serves this
  // run, but neither it nor what follows from it (the bin and include
  // directories, a compiler's Harbour library directory) is written into
  // tolvex.ini, so that a later run with the right root finds that one.
  bool lHrbPathUnsaved = false;

  std::vector<std::string> aHelp;

  std::string cHrbLibs;
  std::string cHrbVmMt = "hbvmmt";
  std::string cHrbVm = "hbvm";
  std::string cGuiLibs;

  std::string cViewFont;
  bool lViewProgress = true;
  std::string cViewExt;

  RunMode mode = RunMode::kBuild;
  // Create-script mode: the build's commands go into the build script.
  bool lCreateScr() const { return mode == RunMode::kCreateScript; }
  std::string cScript;
  // The names of the variables the script sets, in the order it sets them.
  std::vector<std::string> aScriptVars;

  // -jobs: how many tools a build runs at once; 0 without the option, for
  // the serial build.
  int nJobs = 0;

  // -launcher=: the C compiler launcher of this run, over every compiler's
  // own; never written to tolvex.ini.
  std::optional<std::string> cLauncher;

  // -explain: make mode says why each step that runs is not left out.
  bool lExplain = false;

  bool lUnix() const { return platform.lUnix; }
  const std::string& cExeExt() const { return platform.cExeExt; }
};

// The Harbour libraries a program for the platform links by default: the
// initial cHrbLibs.
const char* DefaultHarbourLibs(const Platform& platform);

// The title printed before the usage lines.
extern const char kUsageTitle[];

}  // namespace tolvex
