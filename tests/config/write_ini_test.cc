/*
 * Runs settings loading against a configuration file in a temporary directory and compares the
 * file left behind, the console messages and the loaded values. A typical test writes or removes
 * the file, calls Run, then calls it again to show that the completed file is read back without
 * another update. The environment is cleared for each test, so a Harbour root appears only where a
 * test sets HB_PATH or names one in the file. Two tests skip the loading: one steps through
 * ISINIDATACHANGED, the other checks the text IniText makes from values set by hand.
 */
#include "config/write_ini.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "config/context.h"
#include "config/read_ini.h"
#include "config/scoped_env.h"
#include "util/paths.h"
#include "util/strings.h"
#include "util/temp_dir.h"

namespace tolvex {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// The file written on a machine with no configuration, no Harbour and no
// compiler found, in LF form.
const char kWindowsDefault[] =
    "[HARBOUR]\n"
    "harbour_path=\n"
    "harbour_bin_path=\n"
    "harbour_include_path=\n"
    "def_flags=-n -q -w\n"
    "libs=hbrtl gtgui gtwin hbcpage hblang hbrdd hbmacro hbpp rddntx rddcdx rddfpt hbsix "
    "hbcommon hbct hbcplr hbpcre hbzlib\n"
    "\n"
    "[GUILIB]\n"
    "id=wendix\n"
    "path=\n"
    "inc_path=\n"
    "lib_path=\n"
    "libs=wendix wdmarkup wdutil\n"
    "\n"
    "[C_COMPILER]\n"
    "id=bcc\n"
    "family=bcc\n"
    "bin_path=\n"
    "harbour_lib_path=\n"
    "def_cflags=-c -d -w -O2\n"
    "def_linkflags=-Gn -aa -Tpe c0w32.obj\n"
    "def_linkflagscons=-Gn -ap c0x32.obj\n"
    "def_libflags=\n"
    "def_syslibs=ws2_32.lib import32.lib iphlpapi.lib\n"
    "def_syslibsmt=cw32mt.lib\n"
    "def_syslibsnomt=cw32.lib\n"
    "\n"
    "[C_COMPILER_2]\n"
    "id=mingw\n"
    "family=mingw\n"
    "bin_path=\n"
    "harbour_lib_path=\n"
    "def_cflags=-c -Wall\n"
    "def_linkflags=-Wall -mwindows\n"
    "def_linkflagscons=-Wall\n"
    "def_libflags=\n"
    "def_syslibs=-luser32 -lwinspool -lcomctl32 -lcomdlg32 -lgdiplus -lgdi32 -lole32 "
    "-loleaut32 -luuid -lwinmm -lws2_32 -lwsock32 -liphlpapi -lmpr\n"
    "\n"
    "[VIEW]\n"
    "font=\n"
    "progressbar=On\n"
    "extview=\n"
    "\n";

// Differs from the Windows text in the Harbour libraries and in having a single gcc section. That
// section has no def_syslibsmt or def_syslibsnomt line, because those two keys are written only
// where they hold a value.
const char kUnixDefault[] =
    "[HARBOUR]\n"
    "harbour_path=\n"
    "harbour_bin_path=\n"
    "harbour_include_path=\n"
    "def_flags=-n -q -w\n"
    "libs=hbrtl gttrm hbcpage hblang hbrdd hbmacro hbpp rddntx rddcdx rddfpt hbsix "
    "hbcommon hbct hbcplr\n"
    "\n"
    "[GUILIB]\n"
    "id=wendix\n"
    "path=\n"
    "inc_path=\n"
    "lib_path=\n"
    "libs=wendix wdmarkup wdutil\n"
    "\n"
    "[C_COMPILER]\n"
    "id=gcc\n"
    "family=gcc\n"
    "bin_path=\n"
    "harbour_lib_path=\n"
    "def_cflags=-c -Wall -Wunused `pkg-config --cflags gtk+-2.0`\n"
    "def_linkflags=`pkg-config --libs gtk+-2.0`\n"
    "def_linkflagscons=\n"
    "def_libflags=\n"
    "def_syslibs=-lm -lz -lpcre -ldl\n"
    "\n"
    "[VIEW]\n"
    "font=\n"
    "progressbar=On\n"
    "extview=\n"
    "\n";

// Gives a test its own configuration file and an empty bin directory as the whole PATH, so that
// compilers installed on the machine are not found.
class WriteIniTest : public ::testing::Test {
 protected:
  WriteIniTest() { temp.MakeDir("bin"); }

  std::string IniPath() const { return temp.Path("tolvex.ini"); }

  // One run of settings loading on the file as it stands (none when absent).
  Context& Run(const Platform& platform) {
    // Cleared so that a test can compare the messages of one run exactly, without those of the run
    // before.
    console.text.clear();
    // A new Context for every run: whatever the second run knows must have come from the file or
    // the environment, not from values left in memory. References taken from an earlier Run are
    // invalid after this line.
    ctx = std::make_unique<Context>(platform, console);
    LoadIni(*ctx, IniPath(), os::FileExists(IniPath()));
    return *ctx;
  }

  // The order of these members matters. env calls temp.Path in its initializer, so temp has to be
  // built first, and ctx is destroyed before the console it was given.
  TempDir temp;
  ScopedEnv env{ScopedEnv::Clean(temp.Path("bin"))};
  CapturedConsole console;
  std::unique_ptr<Context> ctx;
};

TEST_F(WriteIniTest, WritesTheDefaultsOnceAndReadsThemBack) {
  struct Case {
    Platform platform;
    std::string want;
  } cases[] = {
      {Platform::Windows(), ReplaceAll(kWindowsDefault, "\n", "\r\n")},
      {Platform::Unix(), kUnixDefault},
  };
  for (const Case& c : cases) {
    const std::string& le = c.platform.cLineEnd;
    // Without this the Unix case would read the file the Windows case wrote, instead of starting
    // from nothing.
    os::RemoveFile(IniPath());
    Run(c.platform);
    // Exact equality also shows that no "Read options from" message is printed when there was no
    // file.
    EXPECT_EQ(console.text, le + "Update options in " + IniPath() + le);
    EXPECT_EQ(ReadWholeFile(IniPath()), c.want);

    Run(c.platform);
    // The file just written is complete: the second run only reads it, with no update message
    // after the read message.
    EXPECT_EQ(console.text, le + "Read options from " + IniPath() + le);
    // IniText builds the text again from the loaded values, so this shows that reading loses
    // nothing, whereas comparing the file alone would only show that it was not touched.
    EXPECT_EQ(IniText(*ctx), c.want);
  }
}

// The file exists but gives no section, so the run falls back to the full defaults. Its comment
// line is not carried over, because the new text is built from the settings alone.
TEST_F(WriteIniTest, AFileWithoutSectionsIsReplaced) {
  temp.Write("tolvex.ini", "; my notes\n");
  Run(Platform::Unix());
  EXPECT_EQ(ReadWholeFile(IniPath()), kUnixDefault);
}

// A root from the environment that holds a Harbour compiler is recorded,
// with what follows from it; a later run without the variable keeps it.
TEST_F(WriteIniTest, RecordsHarbourFoundInTheEnvironment) {
  // The search for the compiler looks at real files, so the separator and the executable suffix
  // must be those of the system the test runs on.
  const Platform host = Platform::Host();
  const std::string sep(1, host.cSep);
  const std::string& le = host.cLineEnd;
  const std::string hb = temp.Path("hb");
  temp.Write("hb/bin/harbour" + host.cExeExt, "");
  env.Set("HB_PATH", hb);
  Run(host);
  const std::string text = ReadWholeFile(IniPath());
  // The leading line end ties a match to the start of a line. The last entry stops at a separator
  // instead of a line end, because the directory below lib depends on the compiler.
  for (const std::string& line :
       {le + "harbour_path=" + hb + le, le + "harbour_bin_path=" + hb + sep + "bin" + le,
        le + "harbour_include_path=" + hb + sep + "include" + le,
        le + "harbour_lib_path=" + hb + sep + "lib" + sep}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
  // With the variable gone, the root checked below can only have come from the file.
  env.Set("HB_PATH", std::nullopt);
  Run(host);
  EXPECT_EQ(console.text.find("Update"), std::string::npos);
  EXPECT_EQ(ctx->settings.cHrbPath, hb);
}

// A root from the environment whose bin directory holds no Harbour compiler
// serves the run, with every path that follows from it, but none of them
// is written: the file is the one written without any Harbour.
TEST_F(WriteIniTest, ARootWithoutAHarbourCompilerServesTheRunUnrecorded) {
  // No file is created for this root, so the search for a compiler in its bin directory fails.
  env.Set("HB_PATH", "C:\\hb");
  Context& run = Run(Platform::Windows());
  EXPECT_EQ(run.settings.cHrbPath, "C:\\hb");
  EXPECT_EQ(run.settings.cHrbBinPath, "C:\\hb\\bin");
  EXPECT_EQ(run.settings.cHrbIncPath, "C:\\hb\\include");
  // The compilers come in the order of the default sections, bcc then mingw, and the library
  // directory ends in the name of the compiler: C:\hb gives C:\hb\lib\win\bcc and
  // C:\hb\lib\win\mingw.
  EXPECT_EQ(run.compilers.aList.at(0)->cPathHrbLib, "C:\\hb\\lib\\win\\bcc");
  EXPECT_EQ(run.compilers.aList.at(1)->cPathHrbLib, "C:\\hb\\lib\\win\\mingw");
  EXPECT_EQ(ReadWholeFile(IniPath()), ReplaceAll(kWindowsDefault, "\n", "\r\n"));
  // Nothing new to record a second time.
  Run(Platform::Windows());
  EXPECT_EQ(console.text.find("Update"), std::string::npos) << console.text;
  EXPECT_EQ(ReadWholeFile(IniPath()), ReplaceAll(kWindowsDefault, "\n", "\r\n"));
}

// The wrong root does not stick: the run with the right one records it.
TEST_F(WriteIniTest, ALaterRunWithTheRightRootRecordsIt) {
  const Platform host = Platform::Host();
  const std::string& le = host.cLineEnd;
  env.Set("HB_PATH", temp.Path("wrong"));
  temp.MakeDir("wrong/bin");
  Run(host);
  // A line end right after the equals sign matches only an empty value, so this shows that the
  // wrong root was left out of the file.
  EXPECT_NE(ReadWholeFile(IniPath()).find(le + "harbour_path=" + le), std::string::npos);
  const std::string right = temp.Path("right");
  temp.Write("right/bin/harbour" + host.cExeExt, "");
  env.Set("HB_PATH", right);
  Run(host);
  // Both messages appear, in this order: the file from the first run is read, its empty
  // harbour_path lets the environment supply the root, and the find is then written back.
  EXPECT_EQ(console.text, le + "Read options from " + IniPath() + le + le + "Update options in " +
                              IniPath() + le);
  EXPECT_NE(ReadWholeFile(IniPath()).find(le + "harbour_path=" + right + le), std::string::npos);
  // A root the file gives is the user's own: kept even without a compiler.
  temp.Write("tolvex.ini", "[HARBOUR]\nharbour_path=" + temp.Path("wrong") + "\n");
  // HB_PATH still names the right root here, so this run also shows that a value in the file wins
  // over the environment.
  Run(host);
  EXPECT_NE(ReadWholeFile(IniPath()).find(le + "harbour_path=" + temp.Path("wrong") + le),
            std::string::npos);
}

// The sections are numbered with gaps and out of order. Writing numbers them again by their place
// in the file: C_COMPILER_7 becomes C_COMPILER, GUILIB_3 becomes GUILIB and the later GUILIB
// becomes GUILIB_2. The missing family is filled in from the id, and the backslash at the end of
// bin_path is dropped.
TEST_F(WriteIniTest, AHandWrittenFileIsCompletedOnce) {
  temp.Write("tolvex.ini",
             "# mine\n[C_COMPILER_7]\nid=mingw\nbin_path=C:\\mingw\\bin\\\n"
             "env_5=PATH=C:\\mingw\\bin\nenv_2=TMP=C:\\t\n"
             "[GUILIB_3]\nid=a\n[GUILIB]\nid=b\npath=C:\\b\n[VIEW]\nprogressbar=off\n");
  Run(Platform::Unix());
  const std::string text = ReadWholeFile(IniPath());
  EXPECT_NE(text.find("[GUILIB]\nid=a\npath=\n"), std::string::npos);
  EXPECT_NE(text.find("[GUILIB_2]\nid=b\npath=C:\\b\n"), std::string::npos);
  EXPECT_NE(text.find("[C_COMPILER]\nid=mingw\nfamily=mingw\nbin_path=C:\\mingw\\bin\n"),
            std::string::npos);
  // The pairs keep their order in the file and lose their old numbers: env_5 came first and
  // becomes env_1, while env_2 stays env_2. Only the first equals sign ends the key, so
  // PATH=C:\mingw\bin is kept whole as the value.
  EXPECT_NE(text.find("-liphlpapi -lmpr\nenv_1=PATH=C:\\mingw\\bin\nenv_2=TMP=C:\\t\n\n[VIEW]\n"),
            std::string::npos);
  // Off is written as an empty value, not as the word the user typed.
  EXPECT_NE(text.find("\nprogressbar=\n"), std::string::npos);
  EXPECT_EQ(text.find("# mine"), std::string::npos);

  Run(Platform::Unix());
  // An empty progressbar value reads back as the default.
  EXPECT_EQ(IniText(*ctx), ReplaceAll(text, "progressbar=\n", "progressbar=On\n"));
  EXPECT_EQ(console.text.find("Update"), std::string::npos);
}

// The launcher key is read, never counts as missing, and is written back
// after the compiler's other keys where it is set, and nowhere else.
TEST_F(WriteIniTest, KeepsTheLauncherKeyWhereItIsSet) {
  // The last def_syslibs entry ends in -ldl, so the replacement puts the new line at the end of
  // the compiler section.
  const std::string with_launcher =
      ReplaceAll(kUnixDefault, "-ldl\n", "-ldl\nlauncher=ccache\n");
  temp.Write("tolvex.ini", with_launcher);
  Run(Platform::Unix());
  EXPECT_EQ(console.text.find("Update"), std::string::npos);
  EXPECT_EQ(ctx->compilers.aList.front()->cLauncher, "ccache");
  EXPECT_EQ(IniText(*ctx), with_launcher);

  // This section lacks most of its keys, so the run does complete the file, and the launcher has
  // to survive that rewrite.
  temp.Write("tolvex.ini", "[C_COMPILER]\nid=gcc\nlauncher=/usr/bin/distcc\n");
  Run(Platform::Unix());
  EXPECT_NE(console.text.find("Update"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(IniPath()),
            ReplaceAll(kUnixDefault, "-ldl\n", "-ldl\nlauncher=/usr/bin/distcc\n"));
}

// A call to ISINIDATACHANGED finds one value that is set but not yet marked as held by the file,
// sets its flag and returns true. Repeated calls therefore walk through the changes one at a time,
// until none is left and the result is false.
TEST_F(WriteIniTest, MarksOnlyTheFirstChange) {
  CapturedConsole quiet;
  Context c(Platform::Windows(), quiet);
  c.settings.cHrbBinPath = "C:\\hb\\bin";
  c.settings.cGuiPath = "C:\\wx";
  HCompiler& comp = c.compilers.New("bcc", "", c.settings.cHrbPath);
  comp.cPath = "C:\\bcc";
  comp.cFlags = " ";
  // Marks the compiler's other preset values as already in the file, which leaves three changes to
  // find: the Harbour bin path, the GUI path and the compiler path.
  comp.lPathHrbLib = comp.lLinkFlagsGui = comp.lLinkFlagsCons = true;
  comp.lSysLibs = comp.lSysLibsMt = comp.lSysLibsNoMt = true;

  struct Step {
    bool* flag;
  } steps[] = {{&c.settings.lHrbBinPathIni}, {&c.settings.lGuiPathIni}, {&comp.lPath}};
  for (const Step& step : steps) {
    // Checked before the call, this proves that the earlier steps stopped at their own change and
    // did not mark this one too.
    EXPECT_FALSE(*step.flag);
    EXPECT_TRUE(ISINIDATACHANGED(c));
    EXPECT_TRUE(*step.flag);
  }
  // The Harbour root was never given a value, so there was nothing to mark.
  EXPECT_FALSE(c.settings.lHrbPathIni);
  EXPECT_FALSE(comp.lFlags);  // blank: not a change
  EXPECT_FALSE(ISINIDATACHANGED(c));
  EXPECT_FALSE(comp.lFlags || comp.lLinkFlagsLib);
}

TEST(IniText, WritesEnvironmentPairsAndOptionalLibrariesAsHeld) {
  CapturedConsole console;
  Context c(Platform::Unix(), console);
  c.guilibs.New("wendix");
  HCompiler& comp = c.compilers.New("own", "", c.settings.cHrbPath);
  // One value contains an equals sign and the other is empty; both must appear in the text
  // unchanged, as env_1=PATH=/a=b and env_2=LIB=.
  comp.aEnv = {{"PATH", "/a=b"}, {"LIB", ""}};
  // Only this one of the two optional library lists is set. The expected text has def_syslibsnomt
  // but no def_syslibsmt line, while the other empty keys are still written.
  comp.cSysLibsNoMt = "nomt";
  c.settings.lViewProgress = false;
  c.settings.cViewFont = "Mono";
  const std::string text = IniText(c);
  EXPECT_NE(text.find("[C_COMPILER]\nid=own\nfamily=\nbin_path=\nharbour_lib_path=\n"
                      "def_cflags=\ndef_linkflags=\ndef_linkflagscons=\ndef_libflags=\n"
                      "def_syslibs=\ndef_syslibsnomt=nomt\nenv_1=PATH=/a=b\nenv_2=LIB=\n\n"),
            std::string::npos);
  EXPECT_TRUE(EndsWith(text, "[VIEW]\nfont=Mono\nprogressbar=\nextview=\n\n"));
}

}  // namespace
}  // namespace tolvex
