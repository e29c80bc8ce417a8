/*
 * Holds the built-in compiler table and the registry made from it to their exact contents.
 * CompilerDefinitions gives the rows, FindCompilerRow picks one by family, and
 * CompilerRegistry::New copies a row's columns into a new HCompiler that it keeps in aList.
 * Command templates are compared as text, with placeholders such as {src} still in them, and no
 * compiler is run. Only the test for Harbour's library directory needs files on the disk.
 */
#include "toolchain/compiler.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "util/temp_dir.h"

namespace tolvex {
namespace {

// The rows are compared by position, so a change of order in the table fails here as much as a
// change of text.
TEST(CompilerTable, HoldsTheFourFamiliesWithTheirTemplates) {
  struct Row {
    const char* family;
    const char* exe;
    const char* sub;
    const char* comp;
    const char* res;
    const char* lib;
    const char* exe_link;
  } rows[] = {
      {"bcc", "bcc32.exe", "\\lib\\win\\bcc",
       "{path}\\bcc32.exe {f} -I{hi} -I{gi} -o{obj} {src}",
       "{path}\\brc32 -r {src} -fo{out}", "{path}\\tlib {f} {out} {objs}",
       "{path}\\ilink32 -L{hL} -L{gL} {dL} {f} {objs}, {out},, {libs},, {res}"},
      {"mingw", "gcc.exe", "\\lib\\win\\mingw", "{path}\\gcc {f} -I{hi} -I{gi} -o{obj} {src}",
       "{path}\\windres {src} {out}.o", "{path}\\ar rc {f} {out} {objs}",
       "{path}\\gcc {f} -o{out} {objs} {res} -L{hL} -L{gL} {dL} "
       "-Wl,--allow-multiple-definition -Wl,--start-group {libs} -Wl,--end-group"},
      {"msvc", "cl.exe", "\\lib\\win\\msvc", "cl.exe {f} /I{hi} /I{gi} /Fo{obj} {src}",
       "rc -fo {out}.res {src}", "lib {f} /out:{out} {objs}",
       "link {f} /LIBPATH:{hL} /LIBPATH:{gL} {dL} {objs} {res} {libs}"},
      {"gcc", "gcc", "/lib/linux/gcc", "gcc {f} -I{hi} -I{gi} -o{obj} {src}", "",
       "ar rc {f} {out} {objs}",
       "gcc {objs} -o{out} -L{hL} -L{gL} {dL} -Wl,--start-group {libs} -Wl,--end-group {f}"},
  };
  const auto& table = CompilerDefinitions();
  // The loop indexes rows by the table's size, so a longer table has to stop the test here.
  ASSERT_EQ(table.size(), 4u);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const CompilerRow& row = table[i];
    EXPECT_STREQ(Column(row, kColFamily), rows[i].family);
    EXPECT_STREQ(Column(row, kColCompExe), rows[i].exe);
    EXPECT_STREQ(Column(row, kColHrbLibSub), rows[i].sub);
    EXPECT_STREQ(Column(row, kColCmdComp), rows[i].comp);
    EXPECT_STREQ(Column(row, kColCmdRes), rows[i].res);
    EXPECT_STREQ(Column(row, kColCmdLinkLib), rows[i].lib);
    EXPECT_STREQ(Column(row, kColCmdLinkExe), rows[i].exe_link);
    // The address is compared: the lookup must give the row in the table itself, not a copy.
    EXPECT_EQ(FindCompilerRow(rows[i].family), &row);
  }
  EXPECT_EQ(FindCompilerRow("BCC"), nullptr);
}

// The pkg-config calls must still be in the table as written. Expanding them there would tie the
// table to what the machine has installed.
TEST(CompilerTable, GccRowKeepsItsBackQuotedCallsAsText) {
  const CompilerRow& gcc = *FindCompilerRow("gcc");
  EXPECT_STREQ(Column(gcc, kColFlags), "-c -Wall -Wunused `pkg-config --cflags gtk+-2.0`");
  EXPECT_STREQ(Column(gcc, kColLinkFlagsGui), "`pkg-config --libs gtk+-2.0`");
  EXPECT_STREQ(Column(gcc, kColVmLibFile), "libhbvm.a");
  EXPECT_STREQ(Column(*FindCompilerRow("msvc"), kColGuiLibFile), "wendix.lib");
}

// The first three fields go into New and the rest is what must come out. want_cmd_comp_start is
// compared with only the beginning of the command.
struct NewCase {
  std::string id, family, hrb_path;
  std::string want_family, want_obj_ext, want_tmpl_lib, want_bin_lib, want_hrb_lib;
  std::string want_cmd_comp_start;
};

// A known family wins over the id: "bcc" with "gcc" gives the gcc row. An unknown or empty family
// falls back to the id, as "mingw" with "nosuch" shows. When neither matches, the family stays
// empty and the extension and library patterns are those of bcc and msvc. The Harbour library path
// is filled only when a row was found and a Harbour path was given, so "mine" with "C:\\hb" gets
// none. Names are matched with their case: "Mingw" finds nothing.
TEST(CompilerRegistry, NewChoosesTheRowByFamilyThenById) {
  const NewCase cases[] = {
      {"bcc", "", "C:\\harbour", "bcc", ".obj", "{l}.lib", "{l}.lib",
       "C:\\harbour\\lib\\win\\bcc", "{path}\\bcc32.exe"},
      {"bcc", "", "", "bcc", ".obj", "{l}.lib", "{l}.lib", "",
       "{path}\\bcc32.exe"},
      {"mine", "mingw", "", "mingw", ".o", "-l{l}", "lib{l}.a", "",
       "{path}\\gcc "},
      {"mingw", "nosuch", "", "mingw", ".o", "-l{l}", "lib{l}.a", "",
       "{path}\\gcc "},
      {"bcc", "gcc", "/opt/hb", "gcc", ".o", "-l{l}", "lib{l}.a", "/opt/hb/lib/linux/gcc",
       "gcc "},
      {"msvc", "", "", "msvc", ".obj", "{l}.lib", "{l}.lib", "", "cl.exe "},
      {"mine", "", "C:\\hb", "", ".obj", "{l}.lib", "{l}.lib", "", ""},
      {"mine", "Mingw", "", "", ".obj", "{l}.lib", "{l}.lib", "", ""},
  };
  for (const NewCase& c : cases) {
    // The platform is named outright, so the results do not depend on the system that runs the
    // test.
    Settings settings(Platform::Windows());
    settings.cHrbPath = c.hrb_path;
    CompilerRegistry registry;
    HCompiler& comp = registry.New(c.id, c.family, settings.cHrbPath);
    SCOPED_TRACE(c.id + "/" + c.family);
    EXPECT_EQ(comp.id, c.id);
    EXPECT_EQ(comp.family, c.want_family);
    EXPECT_EQ(comp.cObjExt, c.want_obj_ext);
    EXPECT_EQ(comp.cTmplLib, c.want_tmpl_lib);
    EXPECT_EQ(comp.cBinLib, c.want_bin_lib);
    EXPECT_EQ(comp.cPathHrbLib, c.want_hrb_lib);
    // An empty expected start matches any command, so the two cases without a row say nothing
    // about cCmdComp.
    EXPECT_EQ(comp.cCmdComp.substr(0, c.want_cmd_comp_start.size()), c.want_cmd_comp_start);
    // New leaves these as they are in a fresh entry; no row supplies them.
    EXPECT_TRUE(comp.cPath.empty());
    EXPECT_TRUE(comp.aEnv.empty());
    EXPECT_FALSE(comp.lPath || comp.lPathHrbLib || comp.lFlags);
    ASSERT_EQ(registry.aList.size(), 1u);
    // The reference New returns is the entry in the list, so a caller's later changes are seen by
    // the lookups.
    EXPECT_EQ(registry.aList.front().get(), &comp);
  }
}

// The three compilers share one registry, so this also shows that a later New takes nothing from
// an earlier row. An empty column, such as gcc's resource command, is copied as an empty string.
TEST(CompilerRegistry, NewCopiesTheColumnsOfTheRow) {
  Settings settings(Platform::Windows());
  CompilerRegistry registry;
  HCompiler& bcc = registry.New("bcc", "", settings.cHrbPath);
  EXPECT_EQ(bcc.cFlags, "-c -d -w -O2");
  EXPECT_EQ(bcc.cLinkFlagsGui, "-Gn -aa -Tpe c0w32.obj");
  EXPECT_EQ(bcc.cLinkFlagsCons, "-Gn -ap c0x32.obj");
  EXPECT_EQ(bcc.cLinkFlagsLib, "");
  EXPECT_EQ(bcc.cCmdRes, "{path}\\brc32 -r {src} -fo{out}");
  EXPECT_EQ(bcc.cSysLibs, "ws2_32.lib import32.lib iphlpapi.lib");
  EXPECT_EQ(bcc.cSysLibsMt, "cw32mt.lib");
  EXPECT_EQ(bcc.cSysLibsNoMt, "cw32.lib");
  EXPECT_EQ(bcc.cLibExt, ".obj");
  HCompiler& gcc = registry.New("gcc", "", settings.cHrbPath);
  EXPECT_EQ(gcc.cCmdRes, "");
  EXPECT_EQ(gcc.cSysLibs, "-lm -lz -lpcre -ldl");
  EXPECT_EQ(gcc.cLibExt, ".a");
  HCompiler& msvc = registry.New("msvc", "", settings.cHrbPath);
  EXPECT_EQ(msvc.cSysLibs,
            "user32.lib gdi32.lib comdlg32.lib shell32.lib comctl32.lib winspool.lib "
            "advapi32.lib winmm.lib ws2_32.lib iphlpapi.lib OleAut32.Lib Ole32.Lib");
  EXPECT_EQ(msvc.cLinkFlagsGui, "-SUBSYSTEM:WINDOWS");
}

// Two entries may have the same id, and the lookups follow the order of creation. The references
// are used after further calls of New, which works because the list holds pointers: its growth
// does not move the entries.
TEST(CompilerRegistry, LookupsFindTheFirstMatch) {
  Settings settings(Platform::Windows());
  CompilerRegistry registry;
  EXPECT_EQ(registry.FindById("bcc"), nullptr);
  EXPECT_EQ(registry.FirstWithPath(), nullptr);
  HCompiler& first = registry.New("bcc", "", settings.cHrbPath);
  HCompiler& second = registry.New("bcc", "", settings.cHrbPath);
  HCompiler& mingw = registry.New("mingw", "", settings.cHrbPath);
  EXPECT_EQ(registry.FindById("bcc"), &first);
  EXPECT_EQ(registry.FindById("Bcc"), nullptr);
  second.cPath = " \t";  // blank counts as empty
  EXPECT_EQ(registry.FirstWithPath(), nullptr);
  mingw.cPath = "C:\\mingw\\bin";
  EXPECT_EQ(registry.FirstWithPath(), &mingw);
  // This path is set after mingw's, but its entry was created earlier, so it becomes the first
  // match.
  second.cPath = "C:\\bcc\\bin";
  EXPECT_EQ(registry.FirstWithPath(), &second);
}

// A Harbour build keeps its libraries where its make files put them: the
// first directory of the family's list that holds hbvm is taken, and the
// row's own when none does. The names are joined as the row writes them, so
// on Linux a MinGW directory is one file name with backslashes in it.
TEST(CompilerRegistry, HarbourLibraryDirectoryIsTheOneThatHoldsHbvm) {
  // When several libraries are given, the result shows which directory is tried first:
  // /lib/harbour and /lib/linux/gcc each come before /lib. A directory with only libhbrtl.a does
  // not count, and bcc does not look in the MinGW directory even when hbvm.lib is there.
  struct Case {
    std::string family;
    std::vector<std::string> libraries;  // relative to the Harbour root
    std::string want;                    // appended to the root
  } cases[] = {
      {"mingw", {}, "\\lib\\win\\mingw"},
      {"mingw", {"\\lib\\win\\mingw64\\libhbvm.a"}, "\\lib\\win\\mingw64"},
      {"mingw", {"\\lib\\win\\mingw64\\libhbrtl.a"}, "\\lib\\win\\mingw"},
      {"mingw",
       {"\\lib\\win\\mingw\\libhbvm.a", "\\lib\\win\\mingw64\\libhbvm.a"},
       "\\lib\\win\\mingw"},
      {"gcc", {}, "/lib/linux/gcc"},
      {"gcc", {"/lib/libhbvm.a"}, "/lib"},
      {"gcc", {"/lib/harbour/libhbvm.a", "/lib/libhbvm.a"}, "/lib/harbour"},
      {"gcc", {"/lib/linux/gcc/libhbvm.a", "/lib/libhbvm.a"}, "/lib/linux/gcc"},
      {"bcc", {"\\lib\\win\\mingw64\\hbvm.lib"}, "\\lib\\win\\bcc"},
  };
  for (const Case& c : cases) {
    testing::TempDir tmp;
    // The files must be there before New is called, since it looks for hbvm at that moment. "hb"
    // and the library are joined without a separator because the library's text begins with one.
    for (const std::string& library : c.libraries) tmp.Write("hb" + library, "!<arch>\n");
    Settings settings(c.family == "gcc" ? Platform::Unix() : Platform::Windows());
    settings.cHrbPath = tmp.dir() + "hb";
    CompilerRegistry registry;
    SCOPED_TRACE(c.family + " " + c.want);
    // The root has no trailing separator, so root and directory join to the exact text expected.
    EXPECT_EQ(registry.New(c.family, "", settings.cHrbPath).cPathHrbLib, settings.cHrbPath + c.want);
  }
}

}  // namespace
}  // namespace tolvex
