// A Windows program built on Unix by a mingw compiler with a tool prefix:
// the exact commands of the build script, and the output names.
#include "build_fixture.h"

#include "engine/output_file.h"
#include "os/os.h"
#include "util/strings.h"

namespace tolvex::testing {
namespace {

// Both link tests expect this text near the end of the command, so a library added, dropped or
// reordered fails both.
constexpr const char kMingwSystemLibs[] =
    "-luser32 -lwinspool -lcomctl32 -lcomdlg32 -lgdiplus -lgdi32 -lole32 -loleaut32 -luuid "
    "-lwinmm -lws2_32 -lwsock32 -liphlpapi -lmpr";

class CrossBuildTest : public UnixBuildTest {
 protected:
  // Commands are then compared as script text, read back through Script().
  void SetUp() override { ctx.settings.mode = RunMode::kCreateScript; }

  HCompiler& Cross() {
    HCompiler& comp = ctx.compilers.New("win64", "mingw", ctx.settings.cHrbPath);
    comp.cToolPrefix = "x86_64-w64-mingw32-";
    // The prefix has to be in place before this call; the two paths are assigned after it, so the
    // values given here are the ones the tests see.
    UseToolPrefix(comp, ctx.settings.platform, ctx.settings.cHrbPath);
    comp.cPath = "/usr/bin";
    comp.cPathHrbLib = "hbwin/lib";
    return comp;
  }
};

TEST_F(CrossBuildTest, GuiProgramWithManifestAndResource) {
  // Only the path of this file reaches wendix_xp.rc, so it can be empty.
  tmp.Write("gui/image/WindowsXP.Manifest", "");
  auto project = Project(Cross(), {"main.prg", "src/util.c", "res/app.rc"});
  project->cObjPath = "obj";
  Build(ctx, *project, false);
  // The order of the lines matters: Harbour must produce obj/win64/main.c before gcc compiles it,
  // and both windres outputs must exist before the link names them. Those two land in the working
  // directory, not in cObjPath. The doubled spaces are part of the expected text.
  EXPECT_EQ(Script(),
            "export COMPILER='win64'\n"
            "mkdir -p obj/win64\n"
            "hb/bin/harbour -n -q -w -undef:.ARCH. -D__PLATFORM__WINDOWS -D__LITTLE_ENDIAN__ "
            "-D__ARCH64BIT__ -ihb/include -igui/include -oobj/win64/ main.prg\n"
            "/usr/bin/x86_64-w64-mingw32-gcc -c -Wall -Ihb/include -Igui/include "
            "-oobj/win64/main.o obj/win64/main.c\n"
            "/usr/bin/x86_64-w64-mingw32-gcc -c -Wall -Ihb/include -Igui/include "
            "-oobj/win64/util.o src/util.c\n"
            "/usr/bin/x86_64-w64-mingw32-windres wendix_xp.rc wendix_xp.o\n"
            "/usr/bin/x86_64-w64-mingw32-windres res/app.rc app_rc.o\n"
            "/usr/bin/x86_64-w64-mingw32-gcc -Wall -mwindows -omain.exe  obj/win64/main.o "
            "obj/win64/util.o wendix_xp.o app_rc.o -Lhbwin/lib -Lgui/lib  "
            "-Wl,--allow-multiple-definition -Wl,--start-group  -lwendix -lwdmarkup -lwdutil "
            "-lhbvm -lhbrtl -lgtgui -lgtwin -lhbcpage -lhblang -lhbrdd -lhbmacro -lhbpp -lrddntx "
            "-lrddcdx -lrddfpt -lhbsix -lhbcommon -lhbct -lhbcplr -lhbpcre -lhbzlib  " +
                std::string(kMingwSystemLibs) + " -Wl,--end-group\n");
  // The resource script is written to disk even though the build only creates a script, because
  // the windres line there reads it.
  EXPECT_EQ(ReadWholeFile("wendix_xp.rc"), "1 24 \"gui/image/WindowsXP.Manifest\"");
}

TEST_F(CrossBuildTest, MultithreadConsoleProgramWithGtAndLibraries) {
  auto project = Project(Cross(), {"main.prg"});
  // Naming a GT library is what sets this apart from the GUI program above: -mwindows, -Lgui/lib
  // and the three libraries from -lwendix on are gone, and -lgtcgi leads the group.
  project->cGtLib = "gtcgi";
  // Swaps -lhbvm for -lhbvmmt in the link.
  project->lMt = true;
  project->cLibsPath = "lib";
  // The project's own library goes after Harbour's and before the system ones, inside the same
  // linker group.
  project->cLibsDop = "halves";
  Build(ctx, *project, false);
  EXPECT_TRUE(EndsWith(Script(),
                       "/usr/bin/x86_64-w64-mingw32-gcc -Wall -omain.exe  main.o  -Lhbwin/lib -L. "
                       "-Llib -Wl,--allow-multiple-definition -Wl,--start-group  -lgtcgi -lhbvmmt "
                       "-lhbrtl -lgtgui -lgtwin -lhbcpage -lhblang -lhbrdd -lhbmacro -lhbpp "
                       "-lrddntx -lrddcdx -lrddfpt -lhbsix -lhbcommon -lhbct -lhbcplr -lhbpcre "
                       "-lhbzlib -lhalves  " +
                           std::string(kMingwSystemLibs) + " -Wl,--end-group\n"))
      << Script();
}

TEST_F(CrossBuildTest, LibraryIsMadeByThePrefixedAr) {
  auto project = Project(Cross(), {"util.c"});
  project->lLib = true;
  Build(ctx, *project, false);
  // No output name is set, so the library is named after its source: util.c gives libutil.a. The
  // leading line break makes sure that nothing stands before the ar command.
  EXPECT_TRUE(EndsWith(Script(), "\n/usr/bin/x86_64-w64-mingw32-ar rc  ./libutil.a  util.o\n"))
      << Script();
}

TEST_F(CrossBuildTest, LauncherGoesBeforeThePrefixedCompiler) {
  HCompiler& comp = Cross();
  comp.cLauncher = "ccache";
  auto project = Project(comp, {"util.c"});
  project->lLib = true;
  Build(ctx, *project, false);
  // The launcher is a word of its own before the full compiler path, and the leading line break
  // proves it comes first.
  EXPECT_NE(Script().find("\nccache /usr/bin/x86_64-w64-mingw32-gcc -c -Wall -Ihb/include -I. "
                          "-outil.o util.c\n"),
            std::string::npos)
      << Script();
}

// The tool check looks for the prefixed gcc, whatever the compiler's id.
TEST_F(CrossBuildTest, ToolCheckLooksForThePrefixedCompiler) {
  HCompiler& comp = Cross();
  // A directory the test fills itself replaces /usr/bin, so the result does not depend on a mingw
  // installed on the machine.
  comp.cPath = "cross/bin";
  InstallTools(comp, "x86_64-w64-mingw32-gcc", "libhbvm.a", "libwendix.a");
  Build(ctx, *Project(comp, {"main.prg"}), false);
  EXPECT_EQ(console.text.find("Wrong options"), std::string::npos) << console.text;
  // The two libraries stay, so the error of the second build can only come from the absent
  // compiler.
  os::RemoveFile("cross/bin/x86_64-w64-mingw32-gcc");
  // StartsWith below needs the console to hold the second build's text alone.
  console.text.clear();
  Build(ctx, *Project(comp, {"main.prg"}), false);
  EXPECT_TRUE(StartsWith(console.text,
                         "\nWrong options\nEmpty or wrong win64 path\nCheck your tolvex.ini"))
      << console.text;
}

// The program's name is the target's; the compiler of this system keeps
// its own.
TEST_F(CrossBuildTest, ProgramsGetTheExeExtension) {
  auto cross = Project(Cross(), {"main.prg"});
  EXPECT_EQ(OutputFile(ctx, *cross), "main.exe");
  // Both projects share one context and so one build platform; the differing names can only come
  // from their compilers.
  auto native = Project(Compiler("gcc"), {"main.prg"});
  EXPECT_EQ(OutputFile(ctx, *native), "main");
}

}  // namespace
}  // namespace tolvex::testing
