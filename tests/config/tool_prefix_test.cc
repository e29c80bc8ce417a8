// The tool_prefix key of a compiler section: the prefixed tools, the target
// of a mingw cross compiler on Unix, its discovery, the write-back of the
// key where it is set, and its refusal on families without gcc tools.
#include <gtest/gtest.h>

#include <memory>

#include "config/context.h"
#include "config/read_ini.h"
#include "config/scoped_env.h"
#include "config/write_ini.h"
#include "toolchain/compiler.h"
#include "util/paths.h"
#include "util/temp_dir.h"

namespace tolvex {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

class ToolPrefixTest : public ::testing::Test {
 protected:
  ToolPrefixTest() { temp.MakeDir("bin"); }

  // False when loading stopped the run.
  bool Load(const std::string& text, const Platform& platform = Platform::Unix()) {
    ctx = std::make_unique<Context>(platform, console);
    temp.Write("tolvex.ini", text);
    return LoadIni(*ctx, IniPath(), true);
  }

  std::string IniPath() const { return temp.Path("tolvex.ini"); }
  HCompiler& First() const { return *ctx->compilers.aList.front(); }

  TempDir temp;
  ScopedEnv env{ScopedEnv::Clean(temp.Path("bin"))};
  CapturedConsole console;
  std::unique_ptr<Context> ctx;
};

constexpr const char kCross[] =
    "[C_COMPILER]\nid=win64\nfamily=mingw\ntool_prefix=x86_64-w64-mingw32-\n";

TEST_F(ToolPrefixTest, MingwSectionOnUnixBuildsForWindowsWithThePrefixedTools) {
  temp.Write("hb/lib/win/mingw64/libhbvm.a", "");
  Load("[HARBOUR]\nharbour_path=" + temp.Path("hb") + "\n" + kCross);
  const HCompiler& comp = First();
  EXPECT_EQ(comp.cCmdComp, "{path}/x86_64-w64-mingw32-gcc {f} -I{hi} -I{gi} -o{obj} {src}");
  EXPECT_EQ(comp.cCmdRes, "{path}/x86_64-w64-mingw32-windres {src} {out}.o");
  EXPECT_EQ(comp.cCmdLinkLib, "{path}/x86_64-w64-mingw32-ar rc {f} {out} {objs}");
  EXPECT_EQ(comp.cCmdLinkExe,
            "{path}/x86_64-w64-mingw32-gcc {f} -o{out} {objs} {res} -L{hL} -L{gL} {dL} "
            "-Wl,--allow-multiple-definition -Wl,--start-group {libs} -Wl,--end-group");
  ASSERT_TRUE(comp.oTarget.has_value());
  EXPECT_FALSE(comp.oTarget->lUnix);
  EXPECT_EQ(comp.oTarget->cExeExt, ".exe");
  EXPECT_EQ(comp.cHrbTargetFlags,
            "-undef:.ARCH. -D__PLATFORM__WINDOWS -D__LITTLE_ENDIAN__ -D__ARCH64BIT__");
  // The MinGW libraries under the Harbour root, with this system's separators.
  EXPECT_EQ(comp.cPathHrbLib, temp.Path("hb") + "/lib/win/mingw64");
  EXPECT_EQ(comp.cLinkFlagsGui, "-Wall -mwindows");
}

TEST_F(ToolPrefixTest, GivenHarbourLibraryPathStaysAndA32BitPrefixSaysSo) {
  Load(std::string("[C_COMPILER]\nid=win32\nfamily=mingw\ntool_prefix=i686-w64-mingw32-\n"
                   "harbour_lib_path=/opt/hbwin/lib/win/mingw/\n"));
  EXPECT_EQ(First().cPathHrbLib, "/opt/hbwin/lib/win/mingw");
  EXPECT_EQ(First().cHrbTargetFlags,
            "-undef:.ARCH. -D__PLATFORM__WINDOWS -D__LITTLE_ENDIAN__ -D__ARCH32BIT__");
}

// Without the key nothing changes: the Windows template as it stands, no
// target of its own.
TEST_F(ToolPrefixTest, WithoutThePrefixAMingwSectionStaysAsItWas) {
  Load("[C_COMPILER]\nid=win64\nfamily=mingw\n");
  EXPECT_EQ(First().cCmdComp, "{path}\\gcc {f} -I{hi} -I{gi} -o{obj} {src}");
  EXPECT_FALSE(First().oTarget.has_value());
  EXPECT_EQ(First().cHrbTargetFlags, "");
  EXPECT_EQ(IniText(*ctx).find("tool_prefix"), std::string::npos);  // no line where unset
}

// On Windows the prefixed MinGW tools build for Windows itself.
TEST_F(ToolPrefixTest, OnWindowsThePrefixNamesTheToolsOnly) {
  Load(kCross, Platform::Windows());
  EXPECT_EQ(First().cCmdRes, "{path}\\x86_64-w64-mingw32-windres {src} {out}.o");
  EXPECT_FALSE(First().oTarget.has_value());
  EXPECT_EQ(First().cHrbTargetFlags, "");
}

// The gcc row has no "{path}": its programs get the prefix, the target
// stays this system.
TEST_F(ToolPrefixTest, GccSectionRunsThePrefixedGccAndAr) {
  Load("[C_COMPILER]\nid=arm\nfamily=gcc\ntool_prefix=aarch64-linux-gnu-\n");
  EXPECT_EQ(First().cCmdComp, "aarch64-linux-gnu-gcc {f} -I{hi} -I{gi} -o{obj} {src}");
  EXPECT_EQ(First().cCmdLinkLib, "aarch64-linux-gnu-ar rc {f} {out} {objs}");
  EXPECT_FALSE(First().oTarget.has_value());
}

// Found on PATH under its prefixed name, whatever the id, and written back.
TEST_F(ToolPrefixTest, PrefixedCompilerIsFoundOnPath) {
  temp.Write("bin/x86_64-w64-mingw32-gcc" + Platform::Host().cExeExt, "");
  Load(kCross, Platform::Host());
  EXPECT_EQ(First().cPath, temp.Path("bin"));
  EXPECT_NE(console.text.find("Update options in "), std::string::npos);
  const std::string& eol = Platform::Host().cLineEnd;
  EXPECT_NE(ReadWholeFile(IniPath()).find(eol + "bin_path=" + temp.Path("bin") + eol),
            std::string::npos);
}

// A complete file with the key reads back to itself byte for byte and is
// not written again; the key comes last, after launcher.
TEST_F(ToolPrefixTest, KeyIsWrittenBackWhereSetAndAFileWithItIsComplete) {
  const std::string text =
      "[HARBOUR]\nharbour_path=/opt/hb\nharbour_bin_path=/opt/hb/bin\n"
      "harbour_include_path=/opt/hb/include\ndef_flags=-n -q -w\n"
      "libs=hbrtl gttrm hbcpage hblang hbrdd hbmacro hbpp rddntx rddcdx rddfpt hbsix hbcommon "
      "hbct hbcplr\n\n"
      "[GUILIB]\nid=wendix\npath=\ninc_path=\nlib_path=\nlibs=wendix wdmarkup wdutil\n\n"
      "[C_COMPILER]\nid=win64\nfamily=mingw\nbin_path=/usr/bin\n"
      "harbour_lib_path=/opt/hbwin/lib/win/mingw64\ndef_cflags=-c -Wall\n"
      "def_linkflags=-Wall -mwindows\ndef_linkflagscons=-Wall\ndef_libflags=\n"
      "def_syslibs=-luser32 -lwinspool -lcomctl32 -lcomdlg32 -lgdiplus -lgdi32 -lole32 "
      "-loleaut32 -luuid -lwinmm -lws2_32 -lwsock32 -liphlpapi -lmpr\n"
      "launcher=ccache\ntool_prefix=x86_64-w64-mingw32-\n\n"
      "[VIEW]\nfont=\nprogressbar=On\nextview=\n\n";
  Load(text);
  EXPECT_EQ(console.text.find("Update"), std::string::npos) << console.text;
  EXPECT_EQ(IniText(*ctx), text);
}

struct RefusedCase {
  const char* section;  // after [C_COMPILER]\nid=gcc\n
  const char* message;
};

class ToolPrefixRefused : public ToolPrefixTest,
                          public ::testing::WithParamInterface<RefusedCase> {};

// The run stops at the section, and the file stays as it was.
TEST_P(ToolPrefixRefused, NamesTheSectionAndStops) {
  const std::string text = std::string("[C_COMPILER]\nid=gcc\n\n") + GetParam().section;
  EXPECT_FALSE(Load(text));
  EXPECT_EQ(console.text, "\nRead options from " + IniPath() + "\n\n" + IniPath() + "\n" +
                              GetParam().message);
  EXPECT_EQ(ReadWholeFile(IniPath()), text);
}

INSTANTIATE_TEST_SUITE_P(
    Families, ToolPrefixRefused,
    ::testing::Values(
        RefusedCase{"[C_COMPILER_2]\nid=bcc\ntool_prefix=x-\n",
                    "tool_prefix in [C_COMPILER_2] (id bcc): a compiler of the bcc family "
                    "cannot take a tool prefix; only the mingw and gcc families can"},
        RefusedCase{"[C_COMPILER_VS]\nid=vs\nfamily=msvc\ntool_prefix=x-\n",
                    "tool_prefix in [C_COMPILER_VS] (id vs): a compiler of the msvc family "
                    "cannot take a tool prefix; only the mingw and gcc families can"},
        RefusedCase{"[C_COMPILER_3]\nid=own\ntool_prefix=x-\n",
                    "tool_prefix in [C_COMPILER_3] (id own): a compiler of no family "
                    "cannot take a tool prefix; only the mingw and gcc families can"}),
    [](const auto& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace tolvex
