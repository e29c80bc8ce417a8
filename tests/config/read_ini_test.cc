/*
 * Checks how a configuration file, the environment and the directories on PATH together fill a
 * context's settings and its lists of GUI libraries and compilers. Each test passes its text to
 * Load, which builds a new context and runs LoadIni on it, and then inspects that context. The
 * fixture starts from a cleaned environment with an empty bin directory as PATH, so tools on the
 * machine can't be found by chance. Tests of discovery put empty files into that directory or
 * change the variables before they load again.
 */
#include "config/read_ini.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "config/context.h"
#include "config/scoped_env.h"
#include "toolchain/compiler.h"
#include "util/temp_dir.h"

namespace tolvex {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// Loads a configuration text (or none) from a temporary directory, with an
// empty bin/ as the whole PATH and no Harbour in the environment.
class LoadIniTest : public ::testing::Test {
 protected:
  LoadIniTest() { temp.MakeDir("bin"); }

  // Each call replaces the context, so references from an earlier call are dead after it. The
  // console text and the files in temp stay: with no text, an older tolvex.ini may still be on
  // disk, and only the last argument tells LoadIni that there is none. The platform defaults to
  // Windows on every host, hence the backslashes and CR LF in the expected values.
  Context& Load(std::optional<std::string> text, const Platform& platform = Platform::Windows()) {
    ctx = std::make_unique<Context>(platform, console);
    if (text) temp.Write("tolvex.ini", *text);
    LoadIni(*ctx, temp.Path("tolvex.ini"), text.has_value());
    return *ctx;
  }

  std::string GuilibIds() const {
    std::string ids;
    for (const auto& lib : ctx->guilibs.aList) ids += (ids.empty() ? "" : ",") + lib->id;
    return ids;
  }
  // An unknown family shows as nothing after the slash, as in "mine/".
  std::string CompilerIds() const {
    std::string ids;
    for (const auto& comp : ctx->compilers.aList) {
      ids += (ids.empty() ? "" : ",") + comp->id + "/" + comp->family;
    }
    return ids;
  }

  // The order of these members matters: env needs the path from temp, and ctx is built on console
  // and must be destroyed before it.
  TempDir temp;
  ScopedEnv env{ScopedEnv::Clean(temp.Path("bin"))};
  CapturedConsole console;
  std::unique_ptr<Context> ctx;
};

struct RegistryCase {
  std::string ini;
  std::string guilibs;    // ids in registration order
  std::string compilers;  // id/family in registration order
};

// The built-in entries appear only when no section of that kind yields an id; one section with an
// id replaces them all. Section names are matched by case and by their beginning, so GUILIBX
// counts and guilib doesn't. A repeated id is kept twice.
TEST_F(LoadIniTest, RegistersSectionsByTheirExactNamesInFileOrder) {
  const RegistryCase cases[] = {
      {"; only a comment\n", "wendix", "bcc/bcc,mingw/mingw"},
      {"[guilib]\nid=low\n[c_compiler]\nid=low\n", "wendix", "bcc/bcc,mingw/mingw"},
      {"[GUILIB_5]\nid=five\n[GUILIB]\nid=plain\n[GUILIBX]\nid=x\n", "five,plain,x",
       "bcc/bcc,mingw/mingw"},
      {"[GUILIB]\nID=twin\n[GUILIB_2]\nid=twin\n", "twin,twin", "bcc/bcc,mingw/mingw"},
      {"[GUILIB]\npath=C:\\wx\n[GUILIB_2]\nid=\n", "wendix", "bcc/bcc,mingw/mingw"},
      {"[C_COMPILER]\nID=bcc58\nFamily=bcc\n", "wendix", "bcc58/bcc"},
      {"[C_COMPILER_2]\nid=mine\nfamily=nosuch\n[C_COMPILER]\nid=gcc\n", "wendix",
       "mine/,gcc/gcc"},
      {"[C_COMPILER]\nbin_path=C:\\bcc\n[EMPTY]\n[C_COMPILERS]\nid=mingw\n", "wendix",
       "mingw/mingw"},
      {"id=before any section\n[OTHER]\nid=x\n", "wendix", "bcc/bcc,mingw/mingw"},
  };
  for (const RegistryCase& c : cases) {
    Load(c.ini);
    SCOPED_TRACE(c.ini);
    EXPECT_EQ(GuilibIds(), c.guilibs);
    EXPECT_EQ(CompilerIds(), c.compilers);
    // The first library registered becomes the active one.
    EXPECT_EQ(ctx->settings.cGuiId, ctx->guilibs.aList.front()->id);
  }
}

TEST_F(LoadIniTest, AnnouncesTheFileItReads) {
  Load("[VIEW]\nfont=x\n");
  const std::string announced = "\r\nRead options from " + temp.Path("tolvex.ini") + "\r\n";
  // Only the start is compared, as loading may print more after this line.
  EXPECT_EQ(console.text.substr(0, announced.size()), announced);
  EXPECT_EQ(ctx->settings.cIniPath, temp.Path("tolvex.ini"));
}

TEST_F(LoadIniTest, WithoutAFileRegistersTheDefaultsOfThePlatform) {
  Load(std::nullopt);
  EXPECT_EQ(GuilibIds(), "wendix");
  EXPECT_EQ(CompilerIds(), "bcc/bcc,mingw/mingw");
  EXPECT_EQ(ctx->settings.cGuiLibs, "wendix wdmarkup wdutil");
  EXPECT_EQ(ctx->settings.cGuiPath, "");
  EXPECT_EQ(ctx->settings.cIniPath, temp.Path("tolvex.ini"));
  EXPECT_EQ(console.text.find("Read options from "), std::string::npos);
  // The console isn't cleared between loads, so the check for the missing announcement comes
  // before this one.
  Load(std::nullopt, Platform::Unix());
  EXPECT_EQ(CompilerIds(), "gcc/gcc");
  // Without a Harbour root there is no Harbour library directory to derive.
  EXPECT_EQ(ctx->compilers.aList.front()->cPathHrbLib, "");
}

// The section name may be in any case here, but HARBOUR2 isn't taken for it. The root loses its
// trailing separator before bin, include and the compiler's library directory are derived from it.
TEST_F(LoadIniTest, AppliesTheHarbourSectionWithoutRegardToCase) {
  Context& c = Load(
      "[harbour]\nHARBOUR_PATH=C:\\hb\\\nDef_Flags=-n\nlibs=hbrtl hbvm\n"
      "[HARBOUR2]\nharbour_include_path=C:\\other\n");
  EXPECT_EQ(c.settings.cHrbPath, "C:\\hb");
  EXPECT_TRUE(c.settings.lHrbPathIni);
  EXPECT_EQ(c.settings.cHrbBinPath, "C:\\hb\\bin");
  EXPECT_EQ(c.settings.cHrbIncPath, "C:\\hb\\include");
  // Derived from the root and not read from the file, so the mark stays off.
  EXPECT_FALSE(c.settings.lHrbIncPathIni);
  EXPECT_EQ(c.settings.cHrbDefFlags, "-n");
  EXPECT_EQ(c.settings.cHrbLibs, "hbrtl hbvm");
  EXPECT_EQ(c.compilers.aList.front()->cPathHrbLib, "C:\\hb\\lib\\win\\bcc");
}

// The blanks after def_flags= are trimmed by the parser, so that key too arrives empty and the
// default flags stay.
TEST_F(LoadIniTest, EmptyValuesCountAsAbsent) {
  Context& c = Load("[HARBOUR]\nharbour_path=\ndef_flags=   \n[VIEW]\nprogressbar=\n");
  EXPECT_EQ(c.settings.cHrbPath, "");
  EXPECT_FALSE(c.settings.lHrbPathIni);
  EXPECT_EQ(c.settings.cHrbDefFlags, "-n -q -w");
  EXPECT_TRUE(c.settings.lViewProgress);
}

TEST_F(LoadIniTest, ReadsTheViewSection) {
  struct Case {
    std::string value;
    bool progress;
  } cases[] = {{"On", true}, {"oN", true}, {"off", false}, {"yes", false}, {"1", false}};
  // Only "on", in any case, turns the progress bar on; other words and 1 turn it off.
  for (const Case& v : cases) {
    Context& c = Load("[VIEW]\nFONT=Mono 9\nprogressbar=" + v.value + "\nextview=vi\n");
    EXPECT_EQ(c.settings.lViewProgress, v.progress) << v.value;
    EXPECT_EQ(c.settings.cViewFont, "Mono 9");
    EXPECT_EQ(c.settings.cViewExt, "vi");
  }
  // Unlike [harbour], a section named in lower case isn't found here, though its keys may be in
  // any case.
  EXPECT_EQ(Load("[view]\nfont=x\n").settings.cViewFont, "");
}

// The id and family keys are the exception: the registration test above finds them as ID and
// Family.
TEST_F(LoadIniTest, AppliesCompilerKeysOnlyInLowerCase) {
  Context& c = Load(
      "[C_COMPILER]\nid=bcc\nBIN_PATH=C:\\upper\nharbour_lib_path=C:\\hb\\lib\\\n"
      "def_cflags=-O1\ndef_syslibsmt=mt.lib\nenv_9=B=2=3\nenv_1=A=1\nenv_3=novalue\n"
      "ENV_4=C=3\nenv_x= X = y \n");
  HCompiler& bcc = *c.compilers.aList.front();
  EXPECT_EQ(bcc.cPath, "");
  EXPECT_FALSE(bcc.lPath);
  EXPECT_EQ(bcc.cPathHrbLib, "C:\\hb\\lib");
  EXPECT_TRUE(bcc.lPathHrbLib);
  EXPECT_EQ(bcc.cFlags, "-O1");
  EXPECT_TRUE(bcc.lFlags);
  EXPECT_EQ(bcc.cSysLibsMt, "mt.lib");
  EXPECT_TRUE(bcc.lSysLibsMt);
  EXPECT_EQ(bcc.cSysLibsNoMt, "cw32.lib");  // from the built-in row
  EXPECT_FALSE(bcc.lSysLibsNoMt);
  // Pairs keep the order of the file, not of their numbers, and split at the first "=": B=2=3
  // gives B and 2=3. env_3 has no "=" and ENV_4 is in upper case, so both are left out. Blanks
  // around the inner "=" are kept.
  const EnvPairs want = {{"B", "2=3"}, {"A", "1"}, {"X ", " y"}};
  EXPECT_EQ(bcc.aEnv, want);
}

// On Windows either kind of slash is removed from the end. A library without libs takes the
// built-in list for its id, and the settings follow the first library, with only the include
// directory derived because lib_path is given.
TEST_F(LoadIniTest, GuilibPathsLoseOneSeparatorAndDeriveAtLoad) {
  Context& c = Load(
      "[GUILIB]\nid=wendix\nPath=C:\\wx\\\nlib_path=D:\\wxlib/\n"
      "[GUILIB_2]\nid=other\npath=E:\\o\nlibs=o1 o2\n");
  const HGuilib& wx = *c.guilibs.aList[0];
  EXPECT_EQ(wx.cPath, "C:\\wx");
  EXPECT_EQ(wx.cPathLib, "D:\\wxlib");
  EXPECT_EQ(wx.cLibs, "wendix wdmarkup wdutil");
  EXPECT_EQ(c.guilibs.aList[1]->cLibs, "o1 o2");
  EXPECT_TRUE(c.settings.lGuiPathIni);
  EXPECT_EQ(c.settings.cGuiPath, "C:\\wx");
  EXPECT_EQ(c.settings.cGuiIncPath, "C:\\wx\\include");
  EXPECT_EQ(c.settings.cGuiLibPath, "D:\\wxlib");
}

struct HarbourCase {
  std::optional<std::string> hb_path, hb_root;
  std::string ini;
  std::string want_root, want_bin, want_inc;
};

TEST_F(LoadIniTest, FindsHarbourInTheFileThenTheEnvironment) {
  // The file goes before HB_PATH, and HB_PATH before HB_ROOT; a blank variable counts as unset. A
  // root from the environment keeps its trailing separator, hence the doubled one before bin. From
  // harbour_bin_path the root is what precedes the first "\bin": C:\binaries\harbour\bin gives C:,
  // while \BIN doesn't match and leaves the root and include directory empty.
  const HarbourCase cases[] = {
      {"C:\\hb\\", "D:\\root", "", "C:\\hb\\", "C:\\hb\\\\bin", "C:\\hb\\\\include"},
      {std::nullopt, "D:\\root", "", "D:\\root", "D:\\root\\bin", "D:\\root\\include"},
      {" ", std::nullopt, "", "", "", ""},
      {"C:\\hb", std::nullopt, "[HARBOUR]\nharbour_path=E:\\x\n", "E:\\x", "E:\\x\\bin",
       "E:\\x\\include"},
      {std::nullopt, std::nullopt, "[HARBOUR]\nharbour_bin_path=C:\\binaries\\harbour\\bin\n",
       "C:", "C:\\binaries\\harbour\\bin", "C:\\include"},
      {std::nullopt, std::nullopt, "[HARBOUR]\nharbour_bin_path=C:\\hb\\BIN\n", "",
       "C:\\hb\\BIN", ""},
  };
  for (const HarbourCase& c : cases) {
    // Both variables are set or removed for each case, so nothing carries over from the one
    // before.
    env.Set("HB_PATH", c.hb_path);
    env.Set("HB_ROOT", c.hb_root);
    Load(c.ini);
    SCOPED_TRACE(c.ini + c.hb_path.value_or("-"));
    EXPECT_EQ(ctx->settings.cHrbPath, c.want_root);
    EXPECT_EQ(ctx->settings.cHrbBinPath, c.want_bin);
    EXPECT_EQ(ctx->settings.cHrbIncPath, c.want_inc);
  }
}

// Discovery looks at the real file system, so it runs with the platform the
// program was built for.
class DiscoveryTest : public LoadIniTest {
 protected:
  const Platform host = Platform::Host();
  std::string Bin() const { return temp.Path("bin"); }
  // An empty file is enough to be found, since discovery goes by name and runs nothing here.
  void Install(const std::string& exe) const { temp.Write("bin/" + exe, ""); }
};

TEST_F(DiscoveryTest, FindsHarbourAndTheDefaultCompilersOnPath) {
  // The first entry doesn't exist and the second ends in a separator; the search must pass the one
  // and report the other without its separator.
  env.Set("PATH", temp.Path("none") + host.cPathListSep + Bin() + host.cSep);
  Install("harbour" + host.cExeExt);
  // The first load must find no compiler. Its list also tells which programs to install for the
  // second load, so the test follows the defaults of the host. The body must not call Load, which
  // would destroy the list being walked.
  for (const auto& comp : Load(std::nullopt, host).compilers.aList) {
    EXPECT_EQ(comp->cPath, "") << comp->id;
    Install(Column(*FindCompilerRow(comp->id), kColCompExe));
  }
  Load(std::nullopt, host);
  EXPECT_EQ(ctx->settings.cHrbBinPath, Bin());
  // Repeats the rule for a root taken from a bin directory: everything before the first separator
  // followed by "bin".
  std::string root = Bin().substr(0, Bin().find(std::string(1, host.cSep) + "bin"));
  EXPECT_EQ(ctx->settings.cHrbPath, root);
  EXPECT_EQ(ctx->settings.cHrbIncPath, root + host.cSep + "include");
  ASSERT_FALSE(ctx->compilers.aList.empty());
  for (const auto& comp : ctx->compilers.aList) {
    EXPECT_EQ(comp->cPath, Bin()) << comp->id;
    // A directory found on PATH isn't marked as given by the file.
    EXPECT_FALSE(comp->lPath);
  }
}

#ifndef _WIN32
// A Harbour installed under /usr/local has its headers in include/harbour
// and its libraries in lib/harbour; one installed elsewhere in include and
// lib. The first run takes the directories that hold them.
TEST_F(DiscoveryTest, FindsTheIncludeAndLibraryDirectoriesOfAnInstalledHarbour) {
  struct Case {
    std::vector<std::string> files;
    std::string include, library;
  } cases[] = {
      {{"include/harbour/hbsetup.ch", "lib/harbour/libhbvm.a"}, "include/harbour", "lib/harbour"},
      {{"include/hbsetup.ch", "lib/libhbvm.a"}, "include", "lib"},
      {{"include/hbsetup.ch", "include/harbour/hbsetup.ch"}, "include", "lib/linux/gcc"},
      {{}, "include", "lib/linux/gcc"},
  };
  // When both places hold hbsetup.ch, include is taken before include/harbour. Where no libhbvm.a
  // is found, the library directory falls back to the derived lib/linux/gcc, and with no files at
  // all the include directory is still include.
  for (const Case& c : cases) {
    testing::TempDir hb;
    for (const std::string& file : c.files) hb.Write(file, "");
    std::string root = hb.dir();
    root.pop_back();  // the separator
    env.Set("HB_PATH", root);
    // Points PATH at a missing directory, so the result rests on HB_PATH alone.
    env.Set("PATH", temp.Path("none"));
    Load("[C_COMPILER]\nid=gcc\nfamily=gcc\n", Platform::Unix());
    SCOPED_TRACE(c.include);
    EXPECT_EQ(ctx->settings.cHrbIncPath, hb.dir() + c.include);
    ASSERT_FALSE(ctx->compilers.aList.empty());
    EXPECT_EQ(ctx->compilers.aList.front()->cPathHrbLib, hb.dir() + c.library);
  }
}
#endif

// A given bin_path is kept although bcc32.exe lies on PATH. bcc58 isn't searched for, since its id
// has no built-in row even though its family has, while mingw is found through gcc.exe.
TEST_F(DiscoveryTest, SearchesOnlyBuiltInIdsWithoutADirectory) {
  Install("bcc32.exe");
  Install("gcc.exe");
  Load("[C_COMPILER]\nid=bcc\nbin_path=C:\\given\n"
       "[C_COMPILER_2]\nid=bcc58\nfamily=bcc\n[C_COMPILER_3]\nid=mingw\n",
       host);
  EXPECT_EQ(ctx->compilers.aList[0]->cPath, "C:\\given");
  EXPECT_EQ(ctx->compilers.aList[1]->cPath, "");
  EXPECT_EQ(ctx->compilers.aList[2]->cPath, Bin());
}

TEST_F(DiscoveryTest, FindsMsvcOnlyInsideItsEnvironment) {
  Install("cl.exe");
  const std::string ini = "[C_COMPILER]\nid=msvc\n";
  env.Set("LIB", "C:\\vc\\lib");
  env.Set("INCLUDE", "C:\\vc\\include");
  env.Set("LIBPATH", "C:\\microsoft\\lib");
  // cl.exe is on PATH and all three variables are set, yet the lower-case spelling in LIBPATH
  // isn't accepted.
  EXPECT_EQ(Load(ini, host).compilers.aList[0]->cPath, "");
  env.Set("LIBPATH", "C:\\Microsoft\\lib");
  // This reference dies with the next Load, so its checks come first.
  HCompiler& msvc = *Load(ini, host).compilers.aList[0];
  EXPECT_EQ(msvc.cPath, Bin());
  // The environment that the compiler was found in is stored with it, in this order.
  const EnvPairs want = {{"PATH", Bin()},
                         {"INCLUDE", "C:\\vc\\include"},
                         {"LIB", "C:\\vc\\lib"},
                         {"LIBPATH", "C:\\Microsoft\\lib"}};
  EXPECT_EQ(msvc.aEnv, want);
  // A single env_ entry in the section is enough to turn the search off.
  EXPECT_EQ(Load(ini + "env_1=X=1\n", host).compilers.aList[0]->cPath, "");
  env.Set("INCLUDE", std::nullopt);
  EXPECT_EQ(Load(ini, host).compilers.aList[0]->cPath, "");
}

}  // namespace
}  // namespace tolvex
