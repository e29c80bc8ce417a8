// Create-script mode: the exact commands of every family, in build order,
// and the choices of the phases that decide them.
#include "build_fixture.h"

#include <algorithm>

#include "os/os.h"
#include "util/strings.h"

namespace tolvex::testing {
namespace {

// Builds small projects in create-script mode and compares the resulting batch or shell script
// with the exact text expected. A test takes a compiler and a project from the fixture, sets their
// fields and then builds, directly or through Lines or LastLine, so a field has to be set before
// that call to show in the script. All builds of one test share ctx, so text left there by an
// earlier build matters to a test that builds more than once. The Windows tests can compare line
// by line through the helpers, while the Unix tests read the script as one text.
class ScriptModeTest : public BuildTest {
 protected:
  void SetUp() override { ctx.settings.mode = RunMode::kCreateScript; }

  // Builds the project and gives back the script's lines.
  std::vector<std::string> Lines(WdProject& project) {
    Build(ctx, project, false);
    std::string script = Script();
    // The last command must be closed by the platform's line end too; splitting alone would accept
    // a script that stops short of it.
    EXPECT_TRUE(EndsWith(script, ctx.platform().cLineEnd));
    std::vector<std::string> lines;
    for (std::string& line : Split(script, '\n')) {
      // Splitting at '\n' leaves the '\r' of a Windows line end on the piece. It is removed before
      // the empty check, so that a blank line is dropped as well and the indexes used by the tests
      // count commands only.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }

  // Each call runs a whole build. The script needs at least one line, since back() on an empty
  // vector is undefined. In the tests that use it, the last line is the link or the librarian
  // command.
  std::string LastLine(WdProject& project) { return Lines(project).back(); }

  // Writes the manifest that wendix_xp.rc refers to and lists a .prg, a .c and a .rc source, so
  // the script holds a translation, two C compiles and two resource steps. With cObjPath set to
  // "obj", the intermediates go to a directory named after the compiler, such as obj\bcc.
  std::unique_ptr<WdProject> GuiProgram(HCompiler& comp) {
    tmp.Write("gui\\image\\WindowsXP.Manifest", "");
    auto project = Project(comp, {"main.prg", "src/util.c", "res/app.rc"});
    project->cObjPath = "obj";
    return project;
  }
};

// The order counts, because the GUI tests compare the link command as one string. Those tests put
// wendix, wdmarkup and wdutil ahead of these names.
const char kWindowsHarbourLibs[] =
    "hbvm hbrtl gtgui gtwin hbcpage hblang hbrdd hbmacro hbpp rddntx rddcdx rddfpt hbsix "
    "hbcommon hbct hbcplr hbpcre hbzlib";

// Puts one blank before each name, the first included: "hbvm hbrtl" with "-l{l}" gives " -lhbvm
// -lhbrtl". The expected link lines therefore join it on without a blank of their own.
std::string Libs(const std::string& names, const std::string& tmpl) {
  std::string list;
  for (const std::string& name : Split(names, ' ')) list += " " + ReplaceAll(tmpl, "{l}", name);
  return list;
}

TEST_F(ScriptModeTest, BorlandGuiProgram) {
  auto project = GuiProgram(Compiler("bcc"));
  const std::string libs = Libs(std::string("wendix wdmarkup wdutil ") + kWindowsHarbourLibs, "{l}.lib");
  // ilink32 takes its operands in groups parted by commas: objects, program, map file, libraries,
  // definition file, resources. The two places with ",," are the empty map and definition groups,
  // and losing one comma would shift the libraries or resources into the wrong group.
  EXPECT_EQ(Lines(*project),
            (std::vector<std::string>{
                "set COMPILER=bcc",
                "if not exist obj\\bcc mkdir obj\\bcc",
                "hb\\bin\\harbour -n -q -w -ihb\\include -igui\\include -oobj\\bcc\\ main.prg",
                "bcc\\bin\\bcc32.exe -c -d -w -O2 -Ihb\\include -Igui\\include "
                "-oobj\\bcc\\main.obj obj\\bcc\\main.c",
                "bcc\\bin\\bcc32.exe -c -d -w -O2 -Ihb\\include -Igui\\include "
                "-oobj\\bcc\\util.obj src\\util.c",
                "bcc\\bin\\brc32 -r wendix_xp.rc -fowendix_xp",
                "bcc\\bin\\brc32 -r res\\app.rc -foapp",
                "bcc\\bin\\ilink32 -Lhb\\lib\\bcc -Lgui\\lib  -Gn -aa -Tpe c0w32.obj  "
                "obj\\bcc\\main.obj obj\\bcc\\util.obj, main.exe,, " + libs +
                    " cw32.lib ws2_32.lib import32.lib iphlpapi.lib,, wendix_xp.res app.res",
            }));
  // The resource source is written while the script is created, since the script's brc32 line only
  // reads it. Its path has single backslashes here, once the C++ escapes are taken away.
  EXPECT_EQ(ReadWholeFile("wendix_xp.rc"), "1 24 \"gui\\image\\WindowsXP.Manifest\"");
  // The directory is made during script creation as well, although the script has its own mkdir
  // line for it.
  EXPECT_TRUE(os::IsDirectory("obj\\bcc"));
}

TEST_F(ScriptModeTest, MingwGuiProgram) {
  HCompiler& mingw = Compiler("mingw");
  // The pairs become set lines in this order, after COMPILER and ahead of the first command, so
  // the tools started by the script see them.
  mingw.aEnv = {{"PATH", "C:\\mingw\\bin"}, {"TMP", "C:\\t"}};
  auto project = GuiProgram(mingw);
  const std::string libs = Libs(std::string("wendix wdmarkup wdutil ") + kWindowsHarbourLibs, "-l{l}");
  EXPECT_EQ(Lines(*project),
            (std::vector<std::string>{
                "set COMPILER=mingw",
                "set PATH=C:\\mingw\\bin",
                "set TMP=C:\\t",
                "if not exist obj\\mingw mkdir obj\\mingw",
                "hb\\bin\\harbour -n -q -w -ihb\\include -igui\\include -oobj\\mingw\\ main.prg",
                "mingw\\bin\\gcc -c -Wall -Ihb\\include -Igui\\include -oobj\\mingw\\main.o "
                "obj\\mingw\\main.c",
                "mingw\\bin\\gcc -c -Wall -Ihb\\include -Igui\\include -oobj\\mingw\\util.o "
                "src\\util.c",
                "mingw\\bin\\windres wendix_xp.rc wendix_xp.o",
                "mingw\\bin\\windres res\\app.rc app_rc.o",
                "mingw\\bin\\gcc -Wall -mwindows -omain.exe  obj\\mingw\\main.o "
                "obj\\mingw\\util.o wendix_xp.o app_rc.o -Lhb\\lib\\mingw -Lgui\\lib  "
                "-Wl,--allow-multiple-definition -Wl,--start-group " + libs +
                    "  -luser32 -lwinspool -lcomctl32 -lcomdlg32 -lgdiplus -lgdi32 -lole32 "
                    "-loleaut32 -luuid -lwinmm -lws2_32 -lwsock32 -liphlpapi -lmpr -Wl,--end-group",
            }));
  // windres treats a backslash inside a quoted string as the start of an escape, so for this
  // family the path is written with forward slashes.
  EXPECT_EQ(ReadWholeFile("wendix_xp.rc"), "1 24 \"gui/image/WindowsXP.Manifest\"");
}

TEST_F(ScriptModeTest, MicrosoftGuiProgram) {
  HCompiler& msvc = Compiler("msvc");
  msvc.aEnv = {{"PATH", "C:\\vc\\bin"}, {"INCLUDE", "C:\\vc\\inc"}, {"LIB", "C:\\vc\\lib"},
               {"LIBPATH", "C:\\Microsoft"}};
  auto project = GuiProgram(msvc);
  const std::string libs = Libs(std::string("wendix wdmarkup wdutil ") + kWindowsHarbourLibs, "{l}.lib");
  // cl.exe, rc and link are named without a directory, unlike the bcc and mingw tools, so the
  // script relies on the PATH line above them. The resource compiler's .res files go straight into
  // the link, among the objects.
  EXPECT_EQ(Lines(*project),
            (std::vector<std::string>{
                "set COMPILER=msvc",
                "set PATH=C:\\vc\\bin",
                "set INCLUDE=C:\\vc\\inc",
                "set LIB=C:\\vc\\lib",
                "set LIBPATH=C:\\Microsoft",
                "if not exist obj\\msvc mkdir obj\\msvc",
                "hb\\bin\\harbour -n -q -w -ihb\\include -igui\\include -oobj\\msvc\\ main.prg",
                "cl.exe /TP /W3 /nologo /c /Ihb\\include /Igui\\include "
                "/Foobj\\msvc\\main.obj obj\\msvc\\main.c",
                "cl.exe /TP /W3 /nologo /c /Ihb\\include /Igui\\include "
                "/Foobj\\msvc\\util.obj src\\util.c",
                "rc -fo wendix_xp.res wendix_xp.rc",
                "rc -fo app.res res\\app.rc",
                "link -SUBSYSTEM:WINDOWS /LIBPATH:hb\\lib\\msvc /LIBPATH:gui\\lib   "
                "obj\\msvc\\main.obj obj\\msvc\\util.obj wendix_xp.res app.res " + libs +
                    "  user32.lib gdi32.lib comdlg32.lib shell32.lib comctl32.lib winspool.lib "
                    "advapi32.lib winmm.lib ws2_32.lib iphlpapi.lib OleAut32.Lib Ole32.Lib",
            }));
}

TEST_F(ScriptModeTest, BorlandLibraryGetsEveryObjectWithAPlus) {
  auto project = Project(Compiler("bcc"), {"a.c", "b.c"});
  // A library project ends with the librarian instead of a link, and the library is named after
  // the first source: a.c gives a.lib. tlib reads "+" as "add this module", so each object needs
  // its own.
  project->lLib = true;
  // Without an old file on disk, the last check would hold even if nothing had been deleted.
  tmp.Write("a.lib", "old");
  EXPECT_EQ(LastLine(*project), "bcc\\bin\\tlib  a.lib  +a.obj +b.obj");
  EXPECT_FALSE(os::FileExists("a.lib")) << "the old library is deleted in script mode too";
}

// A library in the script is made afresh, as a build makes it: the old
// one goes right before the librarian, which would otherwise add to it and
// keep a member the project no longer has.
TEST_F(ScriptModeTest, EveryLibrarianFollowsTheRemovalOfTheOldLibrary) {
  // The del line has to carry the name the librarian writes, which differs by family: liba.a for
  // mingw, a.lib for the other two. The "if exist" part keeps del from complaining when there is
  // no old library.
  const struct {
    const char* family;
    std::vector<std::string> last_two;
  } cases[] = {
      {"bcc", {"if exist a.lib del a.lib", "bcc\\bin\\tlib  a.lib  +a.obj +b.obj"}},
      {"mingw", {"if exist liba.a del liba.a", "mingw\\bin\\ar rc  liba.a  a.o b.o"}},
      {"msvc", {"if exist a.lib del a.lib", "lib  /out:a.lib  a.obj b.obj"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family);
    // ctx lives on through the loop, so the previous family's text is dropped before the next
    // build.
    ctx.script_text().clear();
    auto project = Project(Compiler(c.family), {"a.c", "b.c"});
    project->lLib = true;
    const std::vector<std::string> lines = Lines(*project);
    // Stops the test before lines.end() - 2 could point ahead of the first line.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), c.last_two);
  }
  // The loop below looks at every line, so a "del" left over from the library cases would make it
  // fail.
  ctx.script_text().clear();
  auto program = Project(Compiler("mingw"), {"a.c"});
  program->lGuiLib = false;
  for (const std::string& line : Lines(*program)) {
    EXPECT_EQ(line.find("del "), std::string::npos) << "a program's link removes nothing first";
  }
}

// The rules of a family hold for every compiler of that family, whatever
// its id: none of these ids names a family.
TEST_F(ScriptModeTest, FamilyRulesFollowTheFamilyNotTheId) {
  // The id gives the tool's directory, bcc58\bin, while the family gives the form of the command:
  // tlib with a "+" per object.
  auto bcc = Project(Compiler("bcc58", "bcc"), {"a.c", "b.c"});
  bcc->lLib = true;
  EXPECT_EQ(LastLine(*bcc), "bcc58\\bin\\tlib  a.lib  +a.obj +b.obj");

  auto msvc = Project(Compiler("vc2022", "msvc"), {"a.c"});
  msvc->cLibsPath = "lib\\extra";
  msvc->lGuiLib = false;
  // The blanks on both sides are part of the check: the extra path must be a complete option of
  // its own, spelled /LIBPATH as the family wants it and not -L.
  EXPECT_NE(LastLine(*msvc).find(" /LIBPATH:lib\\extra "), std::string::npos);

  auto mingw = Project(Compiler("w64", "mingw"), {"main.c", "app.rc"});
  mingw->lGuiLinkFlag = true;
  const std::vector<std::string> lines = Lines(*mingw);
  // The object of app.rc is app_rc.o, which keeps it apart from the app.o that an app.c in the
  // same project would give. The search covers all lines, as the link comes after this step.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "w64\\bin\\windres app.rc app_rc.o"),
            lines.end());
}

// gcc links the C++ runtime only as the C++ driver: the families that run
// it as gcc get it when a .cpp source was compiled, and only then.
TEST_F(ScriptModeTest, CppSourceAddsTheCppRuntimeToTheLink) {
  // The second file decides each case. UTIL.CPP shows that the extension counts in either case,
  // and the bcc and msvc rows show that a .cpp source alone adds nothing for those families.
  struct Case {
    std::string id, family;
    std::vector<std::string> files;
    bool runtime;
  } cases[] = {
      {"w64", "mingw", {"main.c", "util.cpp"}, true},
      {"w64", "mingw", {"main.c", "util.c"}, false},
      {"w64", "mingw", {"main.c", "UTIL.CPP"}, true},
      {"bcc58", "bcc", {"main.c", "util.cpp"}, false},
      {"vc2022", "msvc", {"main.c", "util.cpp"}, false},
  };
  for (const Case& c : cases) {
    auto project = Project(Compiler(c.id, c.family), c.files);
    project->lGuiLib = false;
    // Only the last line is read, so script text from earlier cases does not disturb this one.
    const std::string link = LastLine(*project);
    SCOPED_TRACE(c.id + " " + c.files[1]);
    // Comparing two truth values checks both directions: the library is there when expected and
    // absent otherwise.
    EXPECT_EQ(link.find("stdc++") != std::string::npos, c.runtime) << link;
    if (c.runtime) {
      // The runtime comes after the system libraries but still inside the linker group, so that
      // libraries earlier in the group can resolve their symbols from it.
      EXPECT_NE(link.find(" -liphlpapi -lmpr -lstdc++ -Wl,--end-group"), std::string::npos);
    }
  }
}

TEST_F(ScriptModeTest, COnlyProgramGetsDotIncludesAndNoHarbourLine) {
  HCompiler& mingw = Compiler("mingw");
  InstallTools(mingw, "gcc.exe", "libhbvm.a", "libwendix.a");
  auto project = Project(mingw, {"a.c"});
  project->lGuiLib = false;
  // The first "-I." stands in the place of Harbour's include directory and the second in that of
  // the GUI library. The link keeps Harbour's library directory but names no Harbour library,
  // because the project has no .prg source.
  EXPECT_EQ(Lines(*project),
            (std::vector<std::string>{
                "set COMPILER=mingw",
                "mingw\\bin\\gcc -c -Wall -I. -I. -oa.o a.c",
                "mingw\\bin\\gcc -Wall -oa.exe  a.o  -Lhb\\lib\\mingw -L.  "
                "-Wl,--allow-multiple-definition -Wl,--start-group   "
                "-luser32 -lwinspool -lcomctl32 -lcomdlg32 -lgdiplus -lgdi32 -lole32 -loleaut32 "
                "-luuid -lwinmm -lws2_32 -lwsock32 -liphlpapi -lmpr -Wl,--end-group",
            }));
  EXPECT_EQ(console.text, "Harbour: No Guilib: No BuildRes: No GuiFlags: No Mt mode:No\r\n" +
                              std::string());
}

TEST_F(ScriptModeTest, LibraryWithoutHarbourSourcesStillGetsTheHarbourInclude) {
  auto project = Project(Compiler("mingw"), {"a.c"});
  project->lLib = true;
  // The same a.c gets "-I." in this place when it is built as a program, so lLib alone makes the
  // difference. Index 1 is the first command after the COMPILER line, as no object directory is
  // set and no mkdir line comes between.
  EXPECT_EQ(Lines(*project)[1], "mingw\\bin\\gcc -c -Wall -Ihb\\include -I. -oa.o a.c");
}

TEST_F(ScriptModeTest, FlagsOfEntryProjectAndDefaults) {
  auto project = Project(Compiler("mingw"), {"main.prg", "b.c"});
  project->aFiles[0].flags = "-DPRG";
  project->aFiles[1].flags = "-DB";
  project->cFlagsPrg = "-w3";
  project->cFlagsC = "-O2";
  project->cDefFlagsC = "";
  project->lGuiLib = false;
  std::vector<std::string> lines = Lines(*project);
  // Project flags come before the flags of the entry, so "-w3" precedes "-DPRG", and both follow
  // the include path. For C compiles the flags come ahead of the include paths instead.
  EXPECT_EQ(lines[1], "hb\\bin\\harbour -n -q -w -ihb\\include -w3 -DPRG main.prg");
  // The flags of main.prg go to Harbour alone: the compile of the generated main.c has the
  // project's "-O2" but no "-DPRG".
  EXPECT_EQ(lines[2], "mingw\\bin\\gcc  -O2 -Ihb\\include -I. -omain.o main.c");
  EXPECT_EQ(lines[3], "mingw\\bin\\gcc  -O2 -DB -Ihb\\include -I. -ob.o b.c");
}

TEST_F(ScriptModeTest, GtLibrary) {
  struct Case {
    const char* gt;
    const char* summary;
    const char* prg_flags;
  } cases[] = {
      {"gtwvt", "Harbour: Yes Guilib: No BuildRes: No GuiFlags: Yes Mt mode:No", " -d__GTWVT__"},
      {"gtwdx", "Harbour: Yes Guilib: Yes BuildRes: No GuiFlags: Yes Mt mode:No", " -d__GTWDX__"},
      {"gtstd", "Harbour: Yes Guilib: No BuildRes: No GuiFlags: No Mt mode:No", " -d__GTSTD__"},
  };
  for (const Case& c : cases) {
    console.text.clear();
    auto project = Project(Compiler("bcc"), {"main.prg"});
    project->cGtLib = c.gt;
    Build(ctx, *project, false);
    // The define must stand right before the source name, after the include path and any flags.
    EXPECT_NE(Script().find(std::string(c.prg_flags) + " main.prg"), std::string::npos) << Script();
    // The define goes into the command and is not stored in the project, where a second build
    // would find it and could add it again.
    EXPECT_EQ(project->cFlagsPrg, "") << "the project stays as it was";
    EXPECT_NE(console.text.find(std::string(c.summary) + "\r\n"), std::string::npos) << c.gt;
  }
}

TEST_F(ScriptModeTest, ResourcesFollowTheGtLibraryAndTheGuiLibrary) {
  tmp.Write("gui\\image\\WindowsXP.Manifest", "");
  struct Case {
    const char* gt;
    bool gui;
    bool manifest;
    // The manifest comes only with the GUI library, whereas the project's own resources also come
    // with a GT library that has GUI flags. So gtwvt compiles app.rc without the manifest, and
    // gtstd leaves out both even though gui is true.
    bool rc;
  } cases[] = {
      {"", true, true, true},
      {"gtwvt", true, false, true},
      {"gtstd", true, false, false},
      {"", false, false, false},
  };
  for (const Case& c : cases) {
    // The later cases expect lines to be missing, and the first case's windres lines would still
    // be found if its text stayed.
    ctx.settings.cScript.clear();
    auto project = Project(Compiler("mingw"), {"a.c", "app.rc"});
    project->cGtLib = c.gt;
    project->lGuiLib = c.gui;
    // The comma operator finishes the build before the script is read.
    const std::string script = (Build(ctx, *project, false), Script());
    EXPECT_EQ(script.find("windres wendix_xp.rc") != std::string::npos, c.manifest) << c.gt;
    EXPECT_EQ(script.find("windres app.rc app_rc.o") != std::string::npos, c.rc) << c.gt;
    // An object that was compiled must also be linked, and one that was not must not be named; it
    // stands last among the objects, right before the first -L.
    EXPECT_EQ(script.find(" app_rc.o -L") != std::string::npos, c.rc) << c.gt;
  }
}

TEST_F(ScriptModeTest, LibraryListInOrder) {
  auto project = Project(Compiler("mingw"), {"main.prg"});
  // "-b" among the Harbour flags brings in wdxdebug and hbdebug at the head of the list. The GT
  // library follows them, and then lMt adds hbvmmt ahead of the names in cHrbLibs.
  project->cFlagsPrg = " -b  -w3";
  project->cGtLib = "gtwvt";
  project->lMt = true;
  // Once the list holds a comma, it is split at commas only: "two three" stays one entry and gives
  // "-ltwo three", and the empty entries after the last commas vanish.
  project->cLibsDop = "one,two three,,";
  project->cLibsPath = "lib\\extra";
  ctx.settings.cHrbLibs = "hbrtl  hbpp";
  EXPECT_EQ(LastLine(*project),
            "mingw\\bin\\gcc -Wall -mwindows -omain.exe  main.o  -Lhb\\lib\\mingw -L. "
            "-Llib\\extra -Wl,--allow-multiple-definition -Wl,--start-group  -lwdxdebug "
            "-lhbdebug -lgtwvt -lhbvmmt -lhbrtl -lhbpp -lone -ltwo three  -luser32 -lwinspool "
            "-lcomctl32 -lcomdlg32 -lgdiplus -lgdi32 -lole32 -loleaut32 -luuid -lwinmm -lws2_32 "
            "-lwsock32 -liphlpapi -lmpr -Wl,--end-group");
}

TEST_F(ScriptModeTest, ExtraLibrariesSplitAtSpacesWithoutAComma) {
  auto project = Project(Compiler("msvc"), {"a.c"});
  // With no comma in the list blanks part the names, and the doubled blank gives no empty entry:
  // the result is "one.lib two.lib".
  project->cLibsDop = "one  two";
  project->cLibsPath = "lib\\extra";
  project->cFlagsPrg = "-bx";
  project->lGuiLib = false;
  const std::string link = LastLine(*project);
  // Cuts the line off ahead of the system libraries, so the test covers just the paths, the object
  // and the extra libraries. The "-bx" flag has added no debug libraries there.
  EXPECT_EQ(link.substr(0, link.find(" user32")),
            "link  /LIBPATH:hb\\lib\\msvc /LIBPATH:. /LIBPATH:lib\\extra  a.obj   one.lib two.lib ");
}

TEST_F(ScriptModeTest, GuiLibraryDirectoryOfTheCompilerWhenItExists) {
  // With this directory present the link uses gui\lib\mingw; the GUI program tests, which do not
  // make one, expect plain gui\lib.
  tmp.MakeDir("gui\\lib\\mingw");
  auto project = Project(Compiler("mingw"), {"main.prg"});
  EXPECT_NE(LastLine(*project).find(" -Lgui\\lib\\mingw "), std::string::npos);
}

TEST_F(ScriptModeTest, MakeModeLeavesOutUpToDateHarbourSourcesButNoCFile) {
  tmp.Write("main.prg", "");
  tmp.Write("util.c", "");
  // The order of these writes matters: main.c must not be older than main.prg, or the Harbour step
  // would come back. Both objects are newer than their sources as well, and still their compile
  // lines are expected.
  tmp.Write("obj\\gcc\\main.c", "");  // written after its source
  tmp.Write("obj\\gcc\\util.o", "");
  tmp.Write("obj\\gcc\\main.o", "");
  auto project = Project(Compiler("gcc"), {"main.prg", "util.c"});
  project->cObjPath = "obj";
  project->lMake = true;
  project->lGuiLib = false;
  std::vector<std::string> lines = Lines(*project);
  // The five lines are COMPILER, mkdir, two C compiles and the link, so a Harbour line would make
  // six. Asserting the count first also keeps the indexes below in range.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "if not exist obj\\gcc mkdir obj\\gcc");
  EXPECT_TRUE(StartsWith(lines[2], "gcc ")) << lines[2];
  EXPECT_NE(lines[2].find("obj\\gcc\\main.c"), std::string::npos);
  EXPECT_NE(lines[3].find("util.c"), std::string::npos);
  EXPECT_TRUE(os::FileExists("obj\\gcc\\main.c")) << "make mode keeps generated files";
}

TEST_F(ScriptModeTest, SubProjectsAddTheirLinesFirstAndTheScriptIsReplaced) {
  // An earlier script lies in the way; if its text were kept, the first line and the count below
  // would both be wrong.
  tmp.Write("_wdprj.bat", "old content\r\n");
  HCompiler& mingw = Compiler("mingw");
  auto project = Project(mingw, {"main.c"});
  project->lGuiLib = false;
  auto sub = Project(mingw, {"lib1.c"});
  sub->lLib = true;
  sub->lGuiLib = false;
  project->aProjects.push_back(std::move(sub));
  std::vector<std::string> lines = Lines(*project);
  // The six lines are COMPILER, the compile of lib1.c, del, ar, the compile of main.c and the
  // link. The COMPILER line appears once, though two projects are built with it.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "set COMPILER=mingw");
  EXPECT_EQ(lines[2], "if exist liblib1.a del liblib1.a");
  EXPECT_EQ(lines[3], "mingw\\bin\\ar rc  liblib1.a  lib1.o");
  EXPECT_TRUE(StartsWith(lines[4], "mingw\\bin\\gcc -c -Wall -I. -I. -omain.o main.c"));
}

TEST_F(ScriptModeTest, ProjectOfSubProjectsOnlyShowsNoSummary) {
  HCompiler& mingw = Compiler("mingw");
  auto project = Project(mingw, {});
  project->aProjects.push_back(Project(mingw, {"a.c"}));
  Build(ctx, *project, false);
  // The first and last place of the word are the same unless it appears more than once, so the
  // outer project adds no second summary to that of its sub-project.
  EXPECT_EQ(console.text.find("Harbour:"), console.text.rfind("Harbour:"));
  EXPECT_EQ(Script().substr(0, 18), "set COMPILER=mingw");
}

class UnixScriptModeTest : public UnixBuildTest {
 protected:
  void SetUp() override { ctx.settings.mode = RunMode::kCreateScript; }
};

TEST_F(UnixScriptModeTest, ShellScriptWithExportLinesAndNoResources) {
  HCompiler& gcc = Compiler("gcc");
  gcc.aEnv = {{"CFLAGS_X", "it's here"}};
  tmp.Write("gui\\image\\WindowsXP.Manifest", "");
  auto project = Project(gcc, {"main.prg", "app.rc"});
  project->lGuiLib = false;
  Build(ctx, *project, false);
  const std::string script = Script();
  // A single quote cannot stand inside single quotes, so "it's here" closes the quotes, adds an
  // escaped quote and opens them again. The pkg-config part keeps its bare back quotes, because
  // the shell has to run it and put its output there.
  EXPECT_TRUE(StartsWith(script,
                         "export COMPILER='gcc'\nexport CFLAGS_X='it'\\''s here'\n"
                         "hb/bin/harbour -n -q -w -ihb/include main.prg\n"
                         "gcc -c -Wall -Wunused `pkg-config --cflags gtk+-2.0` -Ihb/include -I. "
                         "-omain.o main.c\ngcc  main.o -omain -Lhb/lib/gcc -L.  -Wl,--start-group "))
      << script;
  // The manifest and app.rc are both at hand, yet the script goes from the last compile to the
  // link and no .rc file is written.
  EXPECT_TRUE(EndsWith(script, " -lm -lz -lpcre -ldl -Wl,--end-group \n")) << script;
  EXPECT_FALSE(os::FileExists("wendix_xp.rc"));
}

// Without a shell a file name is one word only when quoted; ordinary names
// stay as they are.
TEST_F(UnixScriptModeTest, NamesWithBlanksQuotesOrBackQuotesAreQuoted) {
  auto project = Project(Compiler("gcc"), {"my dir/a`id`.prg", "it's.c"});
  project->cObjPath = "my obj";
  project->lGuiLib = false;
  project->lLib = true;
  Build(ctx, *project, false);
  // An option such as -o may stay outside the quotes, since the shell joins it with the quoted
  // text into one word. The odd characters travel into derived names: a`id`.prg gives a`id`.c,
  // a`id`.o and liba`id`.a, each needing quotes of its own.
  EXPECT_EQ(Script(),
            "export COMPILER='gcc'\n"
            "mkdir -p 'my obj/gcc'\n"
            "hb/bin/harbour -n -q -w -ihb/include -o'my obj/gcc/' 'my dir/a`id`.prg'\n"
            "gcc -c -Wall -Wunused `pkg-config --cflags gtk+-2.0` -Ihb/include -I. "
            "-o'my obj/gcc/a`id`.o' 'my obj/gcc/a`id`.c'\n"
            "gcc -c -Wall -Wunused `pkg-config --cflags gtk+-2.0` -Ihb/include -I. "
            "-o'my obj/gcc/it'\"'\"'s.o' 'it'\"'\"'s.c'\n"
            "rm -f './liba`id`.a'\n"
            "ar rc  './liba`id`.a'  'my obj/gcc/a`id`.o' 'my obj/gcc/it'\"'\"'s.o'\n");
}

// The launcher is a program name like the others: quoted when it holds a
// blank, and only the C compiles get it.
TEST_F(UnixScriptModeTest, LauncherGoesBeforeEveryCCompileOnly) {
  HCompiler& gcc = Compiler("gcc");
  gcc.cLauncher = "my tools/ccache";
  gcc.cFlags = "-c";
  auto project = Project(gcc, {"main.prg", "util.c"});
  project->lGuiLib = false;
  project->lLib = true;
  Build(ctx, *project, false);
  // The launcher and gcc are two words, quoted one by one; within a single pair of quotes the
  // shell would look for one program by that whole name.
  EXPECT_EQ(Script(),
            "export COMPILER='gcc'\n"
            "hb/bin/harbour -n -q -w -ihb/include main.prg\n"
            "'my tools/ccache' gcc -c -Ihb/include -I. -omain.o main.c\n"
            "'my tools/ccache' gcc -c -Ihb/include -I. -outil.o util.c\n"
            "rm -f ./libmain.a\n"
            "ar rc  ./libmain.a  main.o util.o\n");
}

// Without a GUI library installed its directories are empty: a bare "-I" or
// "-L" would swallow the next word of the command, so "." stands in.
TEST_F(UnixScriptModeTest, EmptyGuiDirectoriesBecomeDot) {
  ctx.settings.cGuiIncPath.clear();
  ctx.settings.cGuiLibPath.clear();
  auto project = Project(Compiler("gcc"), {"main.prg"});
  project->cObjPath = "obj";
  Build(ctx, *project, false);
  const std::string script = Script();
  EXPECT_NE(script.find("-Ihb/include -I. -oobj/gcc/main.o obj/gcc/main.c\n"), std::string::npos)
      << script;
  // The GUI library is still linked by name; just its directory is replaced.
  EXPECT_NE(script.find(" -omain -Lhb/lib/gcc -L.  -Wl,--start-group  -lwendix"), std::string::npos)
      << script;
}

TEST_F(UnixScriptModeTest, LibraryWithoutOutputPathLiesInTheCurrentDirectory) {
  auto project = Project(Compiler("gcc"), {"util.c"});
  project->lLib = true;
  Build(ctx, *project, false);
  // The library is called libutil.a after its first source and gets a leading "./", which the
  // Windows librarian lines do not have.
  EXPECT_TRUE(EndsWith(Script(), "ar rc  ./libutil.a  util.o\n"));
}

// A launcher is quoted like every other word: unquoted, the shell would
// start "/opt/R" in the background and run "D/ccache". A back-quoted part
// without a blank is quoted all the same.
TEST_F(UnixScriptModeTest, LauncherAndNamesWithShellCharactersAreQuoted) {
  HCompiler& gcc = Compiler("gcc");
  gcc.cLauncher = "/opt/R&D/ccache";
  gcc.cFlags = "-c";
  auto project = Project(gcc, {"a`id`.c"});
  project->lGuiLib = false;
  project->lLib = true;
  Build(ctx, *project, false);
  EXPECT_EQ(Script(),
            "export COMPILER='gcc'\n"
            "'/opt/R&D/ccache' gcc -c -Ihb/include -I. -o'a`id`.o' 'a`id`.c'\n"
            "rm -f './liba`id`.a'\n"
            "ar rc  './liba`id`.a'  'a`id`.o'\n");
}

// A file named after a variable of the compiler's environment keeps its
// name in every word of a batch file: cmd.exe would put PATH's value there.
TEST_F(ScriptModeTest, APercentInANameIsKeptInEveryWord) {
  HCompiler& mingw = Compiler("mingw");
  mingw.aEnv = {{"PATH", "C:\\mingw\\bin"}};
  auto project = Project(mingw, {"%PATH%.prg"});
  project->lGuiLib = false;
  const std::vector<std::string> lines = Lines(*project);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "set PATH=C:\\mingw\\bin");
  // In a batch file "%%" stands for one percent sign, so Harbour receives %PATH%.prg. With single
  // signs cmd.exe would insert C:\mingw\bin, the value set one line earlier. The names derived for
  // the .c, .o and .exe files need the same doubling.
  EXPECT_EQ(lines[2], "hb\\bin\\harbour -n -q -w -ihb\\include \"%%PATH%%.prg\"");
  EXPECT_EQ(lines[3], "mingw\\bin\\gcc -c -Wall -Ihb\\include -I. -o\"%%PATH%%.o\" \"%%PATH%%.c\"");
  EXPECT_TRUE(StartsWith(lines[4], "mingw\\bin\\gcc -Wall -o\"%%PATH%%.exe\"  \"%%PATH%%.o\"  "))
      << lines[4];
}

}  // namespace
}  // namespace tolvex::testing
