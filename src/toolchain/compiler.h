// One C compiler Tolvex can drive, the built-in table of the four known
// families, and the registry of the compilers of this run.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os/platform.h"

namespace tolvex {


using EnvPairs = std::vector<std::pair<std::string, std::string>>;

class HCompiler {
 public:
  std::string id;
  std::string family;
  std::string cPath;
  std::string cPathInc;  // declared for the file format; nothing uses it
  std::string cPathLib;  // declared for the file format; nothing uses it
  std::string cPathHrbLib;
  std::string cFlags;
  std::string cLinkFlagsGui;
  std::string cLinkFlagsCons;
  std::string cLinkFlagsLib;
  std::string cObjExt = ".obj";
  std::string cLibExt = ".obj";
  std::string cSysLibs;
  std::string cSysLibsMt;
  std::string cSysLibsNoMt;
  std::string cCppLibs;  // the C++ runtime, for a program with a .cpp source
  std::string cCmdComp;
  std::string cCmdRes;
  std::string cCmdLinkLib;
  std::string cCmdLinkExe;
  std::string cTmplLib = "{l}.lib";
  std::string cBinLib = "{l}.lib";
  // A program run in front of every C compile command (ccache, distcc):
  // the "launcher" key; empty for none.
  std::string cLauncher;
  // Put before the name of every tool (gcc, windres, ar), for a cross
  // compiler such as x86_64-w64-mingw32-: the "tool_prefix" key.
  std::string cToolPrefix;
  // The system the programs run on when it is not this one (a mingw
  // compiler with a tool prefix on Unix builds for Windows); set by
  // UseToolPrefix.
  std::optional<Platform> oTarget;
  // What the Harbour compiler of this system is told about that one.
  std::string cHrbTargetFlags;
  EnvPairs aEnv;

  bool lPath = false;
  bool lPathHrbLib = false;
  bool lFlags = false;
  bool lLinkFlagsGui = false;
  bool lLinkFlagsCons = false;
  bool lLinkFlagsLib = false;
  bool lSysLibs = false;
  bool lSysLibsMt = false;
  bool lSysLibsNoMt = false;
  bool lLauncher = false;
  bool lToolPrefix = false;
};

// Columns of a row of the built-in table, counted from 1 as in the table.
enum CompilerColumn {
  kColFamily = 1,
  kColCompExe = 2,
  kColHrbLibSub = 3,
  kColFlags = 4,
  kColLinkFlagsGui = 5,
  kColLinkFlagsCons = 6,
  kColLinkFlagsLib = 7,
  kColVmLibFile = 8,
  kColGuiLibFile = 9,
  kColCmdComp = 10,
  kColCmdRes = 11,
  kColCmdLinkLib = 12,
  kColCmdLinkExe = 13,
  kColObjExt = 14,
  kColLibExt = 15,
  kColTmplLib = 16,
  kColBinLib = 17,
  kColSysLibs = 18,
  kColSysLibsMt = 19,
  kColSysLibsNoMt = 20,
  kColCppLibs = 21,  // what a program with C++ sources links besides
};

using CompilerRow = std::array<const char*, 21>;

// The built-in table aDef: rows "bcc", "mingw", "msvc", "gcc" in this order.
const std::vector<CompilerRow>& CompilerDefinitions();
// The row whose first column equals `key` exactly, or nullptr.
const CompilerRow* FindCompilerRow(const std::string& key);
// Column `column` (1-based) of a row.
inline const char* Column(const CompilerRow& row, int column) { return row[column - 1]; }

// Whether a compiler of the family can take a tool prefix: the gcc drivers
// and binutils of the mingw and gcc rows can; bcc and msvc cannot.
bool TakesToolPrefix(const std::string& family);
// Makes a compiler with a tool prefix run the prefixed tools, each joined to
// "{path}" with the host's separator; a mingw one on a Unix host builds for
// Windows, with the Harbour libraries of the family under the Harbour root
// (host separators) unless the file gave them.
void UseToolPrefix(HCompiler& comp, const Platform& host, const std::string& cHrbPath);
// The platform the compiler's programs run on: oTarget, or the host.
const Platform& TargetPlatform(const HCompiler& comp, const Platform& host);
// The row whose files the tool check and discovery look for: the id's, or
// the family's for a compiler with a tool prefix.
const CompilerRow* ToolRow(const HCompiler& comp);
// The compiler executable of that row on the host: column 2, or the
// prefixed gcc.
std::string CompilerExecutable(const HCompiler& comp, const CompilerRow& row,
                               const Platform& host);

// The class-wide list aList of every compiler created in this run.
class CompilerRegistry {
 public:
  // New(id, family): fills the fields from the built-in row chosen by family,
  // then by id (the Harbour libraries under the Harbour root cHrbPath), and
  // appends the compiler to aList.
  HCompiler& New(const std::string& id, const std::string& family,
                 const std::string& cHrbPath);

  HCompiler* FindById(const std::string& id) const;
  HCompiler* FirstWithPath() const;  // first compiler whose cPath is not empty

  std::vector<std::unique_ptr<HCompiler>> aList;
};

}  // namespace tolvex
