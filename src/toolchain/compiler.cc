#include "toolchain/compiler.h"

#include "os/os.h"
#include "util/strings.h"

namespace tolvex {

namespace {

// One row per known family. Backslashes are single characters; the "gcc"
// row hands its back-quoted pkg-config calls to the runner as they stand.
const std::vector<CompilerRow> kCompilerRows = {
    {"bcc", "bcc32.exe", "\\lib\\win\\bcc", "-c -d -w -O2", "-Gn -aa -Tpe c0w32.obj",
     "-Gn -ap c0x32.obj", "", "hbvm.lib", "wendix.lib",
     "{path}\\bcc32.exe {f} -I{hi} -I{gi} -o{obj} {src}",
     "{path}\\brc32 -r {src} -fo{out}",
     "{path}\\tlib {f} {out} {objs}",
     "{path}\\ilink32 -L{hL} -L{gL} {dL} {f} {objs}, {out},, {libs},, {res}",
     "", "", "", "", "ws2_32.lib import32.lib iphlpapi.lib", "cw32mt.lib", "cw32.lib", ""},
    {"mingw", "gcc.exe", "\\lib\\win\\mingw", "-c -Wall", "-Wall -mwindows", "-Wall", "",
     "libhbvm.a", "libwendix.a",
     "{path}\\gcc {f} -I{hi} -I{gi} -o{obj} {src}",
     "{path}\\windres {src} {out}.o",
     "{path}\\ar rc {f} {out} {objs}",
     "{path}\\gcc {f} -o{out} {objs} {res} -L{hL} -L{gL} {dL} "
     "-Wl,--allow-multiple-definition -Wl,--start-group {libs} -Wl,--end-group",
     ".o", ".a", "-l{l}", "lib{l}.a",
     "-luser32 -lwinspool -lcomctl32 -lcomdlg32 -lgdiplus -lgdi32 -lole32 -loleaut32 "
     "-luuid -lwinmm -lws2_32 -lwsock32 -liphlpapi -lmpr",
     "", "", "-lstdc++"},
    {"msvc", "cl.exe", "\\lib\\win\\msvc", "/TP /W3 /nologo /c", "-SUBSYSTEM:WINDOWS", "", "",
     "hbvm.lib", "wendix.lib",
     "cl.exe {f} /I{hi} /I{gi} /Fo{obj} {src}",
     "rc -fo {out}.res {src}",
     "lib {f} /out:{out} {objs}",
     "link {f} /LIBPATH:{hL} /LIBPATH:{gL} {dL} {objs} {res} {libs}",
     "", "", "", "",
     "user32.lib gdi32.lib comdlg32.lib shell32.lib comctl32.lib winspool.lib "
     "advapi32.lib winmm.lib ws2_32.lib iphlpapi.lib OleAut32.Lib Ole32.Lib",
     "", "", ""},
    {"gcc", "gcc", "/lib/linux/gcc", "-c -Wall -Wunused `pkg-config --cflags gtk+-2.0`",
     "`pkg-config --libs gtk+-2.0`", "", "", "libhbvm.a", "libwendix.a",
     "gcc {f} -I{hi} -I{gi} -o{obj} {src}",
     "",
     "ar rc {f} {out} {objs}",
     "gcc {objs} -o{out} -L{hL} -L{gL} {dL} -Wl,--start-group {libs} -Wl,--end-group {f}",
     ".o", ".a", "-l{l}", "lib{l}.a", "-lm -lz -lpcre -ldl", "", "", "-lstdc++"},
};

// The row New follows: by family first, then by id.
const CompilerRow* ChooseRow(const std::string& id, const std::string& family) {
  if (!IsEmpty(family)) {
    if (const CompilerRow* row = FindCompilerRow(family)) return row;
  }
  return FindCompilerRow(id);
}

// Where else a Harbour built for a family keeps its libraries, after the
// row's own directory: a 64-bit MinGW build has lib\win\mingw64, and
// `make install` on Linux puts them in lib/harbour under a system prefix and
// in lib under any other.
struct OtherLibraryDirectories {
  const char* family;
  std::vector<const char*> subdirectories;
};

const OtherLibraryDirectories kOtherLibraryDirectories[] = {
    {"mingw", {"\\lib\\win\\mingw64"}},
    {"gcc", {"/lib/harbour", "/lib"}},
};

// The path with every slash and backslash made `sep`.
std::string WithSeparator(std::string path, char sep) {
  for (char& c : path) {
    if (c == '\\' || c == '/') c = sep;
  }
  return path;
}

// The first of the family's directories that holds Harbour's virtual
// machine library; the row's own when none does. The directories are
// written with `sep`. Without a Harbour root there is none: a bare
// sub-directory written back would stay in tolvex.ini and hide the root that
// a later run finds.
std::string HarbourLibraryDirectory(const CompilerRow& row, const std::string& root, char sep) {
  if (IsEmpty(root)) return "";
  const std::string own = root + WithSeparator(Column(row, kColHrbLibSub), sep);
  const std::string vm_lib = sep + std::string(Column(row, kColVmLibFile));
  if (os::FileExists(own + vm_lib)) return own;
  for (const OtherLibraryDirectories& others : kOtherLibraryDirectories) {
    if (others.family != std::string(Column(row, kColFamily))) continue;
    for (const char* other : others.subdirectories) {
      const std::string dir = root + WithSeparator(other, sep);
      if (os::FileExists(dir + vm_lib)) return dir;
    }
  }
  return own;
}

void CopyIfGiven(std::string& field, const char* column) {
  if (*column != '\0') field = column;
}

void CopyRow(HCompiler& comp, const CompilerRow& row, const std::string& cHrbPath) {
  comp.cPathHrbLib = HarbourLibraryDirectory(row, cHrbPath, Column(row, kColHrbLibSub)[0]);
  comp.cFlags = Column(row, kColFlags);
  comp.cLinkFlagsGui = Column(row, kColLinkFlagsGui);
  comp.cLinkFlagsCons = Column(row, kColLinkFlagsCons);
  comp.cLinkFlagsLib = Column(row, kColLinkFlagsLib);
  comp.cCmdComp = Column(row, kColCmdComp);
  comp.cCmdRes = Column(row, kColCmdRes);
  comp.cCmdLinkLib = Column(row, kColCmdLinkLib);
  comp.cCmdLinkExe = Column(row, kColCmdLinkExe);
  comp.cSysLibs = Column(row, kColSysLibs);
  comp.cSysLibsMt = Column(row, kColSysLibsMt);
  comp.cSysLibsNoMt = Column(row, kColSysLibsNoMt);
  comp.cCppLibs = Column(row, kColCppLibs);
  CopyIfGiven(comp.cTmplLib, Column(row, kColTmplLib));
  CopyIfGiven(comp.cBinLib, Column(row, kColBinLib));
  CopyIfGiven(comp.cObjExt, Column(row, kColObjExt));
  CopyIfGiven(comp.cLibExt, Column(row, kColLibExt));
}

// The template with the prefix before its program: "{path}\gcc ..." becomes
// "{path}/<prefix>gcc ..." with the host's separator, "ar rc ..." becomes
// "<prefix>ar rc ...".
std::string Prefixed(const std::string& command, const std::string& prefix, char sep) {
  if (command.empty()) return command;
  const std::string path = "{path}";
  if (StartsWith(command, path) && command.size() > path.size() &&
      (command[path.size()] == '\\' || command[path.size()] == '/')) {
    return path + sep + prefix + command.substr(path.size() + 1);
  }
  return prefix + command;
}

// The Harbour compiler defines the macros of the system it runs on; a
// program built for Windows must see Windows' instead.
std::string HarbourWindowsFlags(const std::string& prefix) {
  const bool wide = StartsWith(prefix, "x86_64") || StartsWith(prefix, "aarch64");
  return std::string("-undef:.ARCH. -D__PLATFORM__WINDOWS -D__LITTLE_ENDIAN__ ") +
         (wide ? "-D__ARCH64BIT__" : "-D__ARCH32BIT__");
}

}  // namespace

bool TakesToolPrefix(const std::string& family) { return family == "mingw" || family == "gcc"; }

void UseToolPrefix(HCompiler& comp, const Platform& host, const std::string& cHrbPath) {
  if (IsEmpty(comp.cToolPrefix)) return;
  for (std::string* command :
       {&comp.cCmdComp, &comp.cCmdRes, &comp.cCmdLinkLib, &comp.cCmdLinkExe}) {
    *command = Prefixed(*command, comp.cToolPrefix, host.cSep);
  }
  if (comp.family != "mingw" || !host.lUnix) return;
  comp.oTarget = Platform::Windows();
  comp.cHrbTargetFlags = HarbourWindowsFlags(comp.cToolPrefix);
  if (!comp.lPathHrbLib) {
    comp.cPathHrbLib =
        HarbourLibraryDirectory(*FindCompilerRow(comp.family), cHrbPath, host.cSep);
  }
}

const Platform& TargetPlatform(const HCompiler& comp, const Platform& host) {
  return comp.oTarget ? *comp.oTarget : host;
}

const CompilerRow* ToolRow(const HCompiler& comp) {
  return FindCompilerRow(IsEmpty(comp.cToolPrefix) ? comp.id : comp.family);
}

std::string CompilerExecutable(const HCompiler& comp, const CompilerRow& row,
                               const Platform& host) {
  if (IsEmpty(comp.cToolPrefix)) return Column(row, kColCompExe);
  return comp.cToolPrefix + "gcc" + host.cExeExt;
}

const std::vector<CompilerRow>& CompilerDefinitions() { return kCompilerRows; }

const CompilerRow* FindCompilerRow(const std::string& key) {
  for (const CompilerRow& row : kCompilerRows) {
    if (key == Column(row, kColFamily)) return &row;
  }
  return nullptr;
}

HCompiler& CompilerRegistry::New(const std::string& id, const std::string& family,
                                 const std::string& cHrbPath) {
  auto comp = std::make_unique<HCompiler>();
  comp->id = id;
  if (const CompilerRow* row = ChooseRow(id, family)) {
    comp->family = Column(*row, kColFamily);
    CopyRow(*comp, *row, cHrbPath);
  }
  aList.push_back(std::move(comp));
  return *aList.back();
}

HCompiler* CompilerRegistry::FindById(const std::string& id) const {
  for (const auto& comp : aList) {
    if (comp->id == id) return comp.get();
  }
  return nullptr;
}

HCompiler* CompilerRegistry::FirstWithPath() const {
  for (const auto& comp : aList) {
    if (!IsEmpty(comp->cPath)) return comp.get();
  }
  return nullptr;
}

}  // namespace tolvex
