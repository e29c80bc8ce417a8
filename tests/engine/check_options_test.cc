/*
 * Checks which result and message CHECKOPTIONS gives when files or settings that a build needs are
 * absent. InstallTools first lays down a full set of files, then a test removes some or changes a
 * setting and calls Check. A result of 1 stands for a Harbour problem, 2 for the GUI library, 3
 * for the C compiler and 0 for none.
 */
#include "engine/check_options.h"

#include "build_fixture.h"
#include "os/os.h"

namespace tolvex::testing {
namespace {

class CheckOptionsTest : public BuildTest {
 protected:
  // The message is preset so that a passing check can be seen to leave it alone, and no text stays
  // from an earlier call.
  int Check(const WdProject& project) {
    message = "untouched";
    return CHECKOPTIONS(ctx, project, message);
  }
  std::string message;
};

TEST_F(CheckOptionsTest, EveryStepInOrder) {
  HCompiler& bcc = Compiler("bcc");
  auto project = Project(bcc, {"main.prg"});
  // Each case removes one more file that the check needs, from the last
  // step to the first; the first failing step gives the result.
  struct Case {
    std::string file_removed;
    int result;
    const char* message;
  } cases[] = {
      {"", 0, "untouched"},
      {"hb\\lib\\bcc\\hbvm.lib", 1, "Empty or wrong bcc harbour libraries path"},
      {"bcc\\bin\\bcc32.exe", 3, "Empty or wrong bcc path"},
      {"gui\\lib\\wendix.lib", 2, "Empty or wrong wendix libraries path"},
      {"gui\\include\\wendix.ch", 2, "Empty or wrong wendix include path"},
      {"hb\\include\\hbsetup.ch", 1, "Empty or wrong harbour include path"},
      {"hb\\bin\\harbour.exe", 1, "Empty or wrong harbour executables path"},
  };
  InstallTools(bcc, "bcc32.exe", "hbvm.lib", "wendix.lib");
  for (const Case& c : cases) {
    // Nothing is put back, so the files missing add up. When bcc32.exe goes, hbvm.lib is already
    // gone, and result 3 shows that the compiler is checked before the Harbour libraries.
    if (!c.file_removed.empty()) os::RemoveFile(c.file_removed);
    EXPECT_EQ(Check(*project), c.result) << c.file_removed;
    EXPECT_EQ(message, c.message);
  }
  EXPECT_EQ(console.text, "");
}

TEST_F(CheckOptionsTest, GuiLibraryFileMayLieInTheCompilersDirectory) {
  HCompiler& mingw = Compiler("mingw");
  // Puts the library at gui\lib\mingw\libwendix.a, with no copy in gui\lib itself.
  InstallTools(mingw, "gcc.exe", "libhbvm.a", "mingw\\libwendix.a");
  EXPECT_EQ(Check(*Project(mingw, {"a.c"})), 0);
}

TEST_F(CheckOptionsTest, LibraryNeedsNoGuiOrHarbourLibraries) {
  HCompiler& bcc = Compiler("bcc");
  InstallTools(bcc, "bcc32.exe", "hbvm.lib", "wendix.lib");
  os::RemoveFile("gui\\lib\\wendix.lib");
  os::RemoveFile("hb\\lib\\bcc\\hbvm.lib");
  auto project = Project(bcc, {"a.c"});
  // With lLib set, both missing libraries are passed over; the compiler and the include files are
  // still in place.
  project->lLib = true;
  EXPECT_EQ(Check(*project), 0);
}

TEST_F(CheckOptionsTest, OtherGuiLibraryNeedsNoWendixFiles) {
  HCompiler& bcc = Compiler("bcc");
  InstallTools(bcc, "bcc32.exe", "hbvm.lib", "wendix.lib");
  os::RemoveFile("gui\\lib\\wendix.lib");
  os::RemoveFile("gui\\include\\wendix.ch");
  // An id other than wendix skips the include file as well as the library.
  ctx.settings.cGuiId = "mygui";
  EXPECT_EQ(Check(*Project(bcc, {"a.c"})), 0);
}

TEST_F(CheckOptionsTest, CompilerOfNoRowChecksOnlyHarbourAndGuiInclude) {
  HCompiler& bcc55 = Compiler("bcc55", "bcc");
  // Files called "nothing" stand in for the compiler and both libraries, so a check that looked
  // for any of them would fail. The id bcc55 has no row of its own, though its family does.
  InstallTools(bcc55, "nothing", "nothing", "nothing");
  EXPECT_EQ(Check(*Project(bcc55, {"a.c"})), 0);
}

TEST_F(CheckOptionsTest, DirectoriesWithEnvironmentReferencesAreExpanded) {
  HCompiler& bcc = Compiler("bcc");
  // Must run before cPath is changed, since it writes the compiler's file into that directory.
  // Both forms of reference, %NAME% and $NAME, are then tried.
  InstallTools(bcc, "bcc32.exe", "hbvm.lib", "wendix.lib");
  os::SetEnv("TOLVEX_CHECK_HB", "hb");
  ctx.settings.cHrbBinPath = "%TOLVEX_CHECK_HB%\\bin";
  os::SetEnv("TOLVEX_CHECK_BCC", "bcc");
  bcc.cPath = "$TOLVEX_CHECK_BCC\\bin";
  EXPECT_EQ(Check(*Project(bcc, {"a.c"})), 0) << message;
  // An empty directory is a failure too, with the Harbour result.
  ctx.settings.cHrbBinPath = "";
  EXPECT_EQ(Check(*Project(bcc, {"a.c"})), 1);
  os::UnsetEnv("TOLVEX_CHECK_HB");
  os::UnsetEnv("TOLVEX_CHECK_BCC");
}

}  // namespace
}  // namespace tolvex::testing
