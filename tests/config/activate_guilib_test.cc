/*
 * Checks how activating a GUI library copies its paths and library list into the context's
 * settings. Each case builds a fresh context with a captured console, registers a library,
 * activates it and then compares the settings, the library object and the console text. Values are
 * derived and expanded on the way into the settings, so the object must still hold what it was
 * given.
 */
#include "config/activate_guilib.h"

#include <gtest/gtest.h>

#include "config/context.h"
#include "os/os.h"
#include "toolchain/guilib.h"

namespace tolvex {
namespace {

struct ActivationCase {
  Platform platform;
  bool at_load;
  // Given to the library; an empty inc or lib leaves that directory to be derived from path.
  std::string path, inc, lib;
  std::string want_inc, want_lib;
};

TEST(ActivateGuilib, DerivesIncludeAndLibraryDirectoriesOnlyAtLoad) {
  // A given include directory wins while the library directory is still derived. Without at_load
  // nothing is derived, and a path of one blank derives nothing either, though it is copied as it
  // stands.
  const ActivationCase cases[] = {
      {Platform::Windows(), true, "C:\\wx", "", "", "C:\\wx\\include", "C:\\wx\\lib"},
      {Platform::Unix(), true, "/opt/wx", "", "", "/opt/wx/include", "/opt/wx/lib"},
      {Platform::Windows(), true, "C:\\wx", "D:\\inc", "", "D:\\inc", "C:\\wx\\lib"},
      {Platform::Windows(), false, "C:\\wx", "", "", "", ""},
      {Platform::Windows(), true, "", "", "", "", ""},
      {Platform::Unix(), true, " ", "", "", "", ""},
  };
  for (const ActivationCase& c : cases) {
    CapturedConsole console;
    Context ctx(c.platform, console);
    HGuilib& lib = ctx.guilibs.New("mygui");
    lib.cPath = c.path;
    lib.cPathInc = c.inc;
    lib.cPathLib = c.lib;
    lib.cLibs = "a b";
    ActivateGuilib(ctx, lib, c.at_load);
    SCOPED_TRACE(c.path + (c.at_load ? " at load" : ""));
    EXPECT_EQ(ctx.settings.cGuiId, "mygui");
    EXPECT_EQ(ctx.settings.cGuiPath, c.path);
    EXPECT_EQ(ctx.settings.cGuiIncPath, c.want_inc);
    EXPECT_EQ(ctx.settings.cGuiLibPath, c.want_lib);
    EXPECT_EQ(ctx.settings.cGuiLibs, "a b");
    EXPECT_EQ(lib.cPathInc, c.inc);  // the object keeps its own values
    EXPECT_EQ(console.text, "");
  }
}

// Both reference forms appear, $NAME and %NAME%. A reference to a missing variable stays in the
// text unchanged.
TEST(ActivateGuilib, ExpandsReferencesAndReportsMissingVariablesInOrder) {
  os::SetEnv("TOLVEX_TEST_GUI_ROOT", "/opt/wx");
  os::UnsetEnv("TOLVEX_TEST_GUI_NONE");
  CapturedConsole console;
  Context ctx(Platform::Unix(), console);
  HGuilib& lib = ctx.guilibs.New("wendix");
  lib.cPath = "$TOLVEX_TEST_GUI_ROOT";
  lib.cPathInc = "%TOLVEX_TEST_GUI_NONE%/inc";
  lib.cPathLib = "$TOLVEX_TEST_GUI_ROOT/lib64";
  ActivateGuilib(ctx, lib, true);
  EXPECT_EQ(ctx.settings.cGuiPath, "/opt/wx");
  EXPECT_EQ(ctx.settings.cGuiIncPath, "%TOLVEX_TEST_GUI_NONE%/inc");
  EXPECT_EQ(ctx.settings.cGuiLibPath, "/opt/wx/lib64");
  // The whole console text is compared, so the one missing name is reported once and the two that
  // resolve print nothing.
  EXPECT_EQ(console.text, "\nVariable does not exist\nTOLVEX_TEST_GUI_NONE");
  EXPECT_EQ(lib.cPath, "$TOLVEX_TEST_GUI_ROOT");
  os::UnsetEnv("TOLVEX_TEST_GUI_ROOT");
}

}  // namespace
}  // namespace tolvex
