/*
 * Checks the values a Settings object holds right after construction from a Windows or a Unix
 * Platform, and the layout of its usage text. Platform supplies separators, line end and
 * executable suffix; Settings adds its default library list and flags. The expected strings are
 * spelled out in full, so a change to a default has to be repeated here.
 */
#include "config/settings.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

TEST(Settings, PlatformValues) {
  const Settings windows(Platform::Windows());
  EXPECT_FALSE(windows.lUnix());
  EXPECT_EQ(windows.cExeExt(), ".exe");
  EXPECT_EQ(windows.platform.cSep, '\\');
  EXPECT_EQ(windows.platform.cLineEnd, "\r\n");
  EXPECT_EQ(windows.platform.cPathListSep, ';');
  EXPECT_EQ(windows.cHrbLibs,
            "hbrtl gtgui gtwin hbcpage hblang hbrdd hbmacro hbpp rddntx rddcdx rddfpt "
            "hbsix hbcommon hbct hbcplr hbpcre hbzlib");

  const Settings unix(Platform::Unix());
  EXPECT_TRUE(unix.lUnix());
  EXPECT_EQ(unix.cExeExt(), "");
  EXPECT_EQ(unix.platform.cSep, '/');
  EXPECT_EQ(unix.platform.cLineEnd, "\n");
  EXPECT_EQ(unix.platform.cPathListSep, ':');
  EXPECT_EQ(unix.cHrbLibs,
            "hbrtl gttrm hbcpage hblang hbrdd hbmacro hbpp rddntx rddcdx rddfpt hbsix "
            "hbcommon hbct hbcplr");
}

TEST(Settings, HostIsTheSystemBuiltFor) {
#ifdef _WIN32
  EXPECT_FALSE(Platform::Host().lUnix);
#else
  EXPECT_TRUE(Platform::Host().lUnix);
#endif
}

TEST(Settings, InitialValues) {
  const Settings s(Platform::Windows());
  EXPECT_EQ(s.cHrbDefFlags, "-n -q -w");
  EXPECT_EQ(s.cGuiId, "wendix");
  EXPECT_EQ(s.cGuiPath, "");
  EXPECT_EQ(s.cHrbVmMt, "hbvmmt");
  EXPECT_EQ(s.cHrbVm, "hbvm");
  EXPECT_TRUE(s.lViewProgress);
  EXPECT_FALSE(s.lQuiet || s.lCreateScr() || s.lHrbPathIni || s.lHrbBinPathIni ||
               s.lHrbIncPathIni || s.lGuiPathIni);
  EXPECT_EQ(s.mode, RunMode::kBuild);
  EXPECT_EQ(std::string(kUsageTitle), "Tolvex - Wendix Builder 1.21");
}

TEST(Settings, UsageLinesAlignTheirDescriptions) {
  const Settings s(Platform::Unix());
  ASSERT_EQ(s.aHelp.size(), 21u);
  EXPECT_EQ(s.aHelp.front(), "tolvexc <files>  [options...]");
  EXPECT_EQ(s.aHelp[13], " -pf<options>, -prgflags=<options>  options for Harbour compiler");
  EXPECT_EQ(s.aHelp.back(), " -i<name>, -ini=<name>              a name of ini file");
  int two_form_lines = 0;
  for (std::size_t i = 1; i < s.aHelp.size(); ++i) {
    const std::string& line = s.aHelp[i];
    const bool two_forms = line.find(", -") != std::string::npos;
    two_form_lines += two_forms;
    // A line with a short and a long form puts its description at index 36, others at 19. "
    // -i<name>, -ini=<name>" is 22 characters, so 14 spaces follow it. The checks want a space
    // just before the column and text in it.
    const std::size_t column = two_forms ? 36 : 19;  // zero-based
    EXPECT_EQ(line[0], ' ') << line;
    EXPECT_EQ(line[column - 1], ' ') << line;
    EXPECT_NE(line[column], ' ') << line;
  }
  EXPECT_EQ(two_form_lines, 6);
}

}  // namespace
}  // namespace tolvex
