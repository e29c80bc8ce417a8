// One C compiler Tolvex can drive, the built-in table of the four known
// families, and the registry of the compilers of this run.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tolvex {

struct Settings;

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

// The class-wide list aList of every compiler created in this run.
class CompilerRegistry {
 public:
  // New(id, family): fills the fields from the built-in row chosen by family,
  // then by id, and appends the compiler to aList.
  HCompiler& New(const std::string& id, const std::string& family,
                 const Settings& settings);

  HCompiler* FindById(const std::string& id) const;
  HCompiler* FirstWithPath() const;  // first compiler whose cPath is not empty

  std::vector<std::unique_ptr<HCompiler>> aList;
};

}  // namespace tolvex
