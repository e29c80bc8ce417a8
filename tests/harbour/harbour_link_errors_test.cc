// A failed link with the real Harbour and C compiler, explained in
// Harbour's terms after the linker's output: a function of a library that
// the default list leaves out (HS_CREATE() of hbhsx), a misspelt one, and
// one defined in two modules; then the build that follows the hint.
#include <filesystem>
#include <string>
#include <vector>

#include "harbour/harbour_sandbox.h"

namespace tolvex::testing {
namespace {

class LinkErrors : public RealHarbour {
 protected:
  // The file of Harbour's hbhsx library, where the compiler's row finds it.
  std::string HsxLibrary() const {
    for (const char* sub : {"lib/libhbhsx.a", "lib/linux/gcc/libhbhsx.a",
                            "lib/win/mingw64/libhbhsx.a", "lib/win/mingw/libhbhsx.a"}) {
      std::string file = harbour() + kPathSep + sub;
      for (char& c : file) {
        if (c == '/') c = kPathSep[0];
      }
      if (std::filesystem::exists(file)) return file;
    }
    ADD_FAILURE() << "no libhbhsx.a below " << harbour();
    return "";
  }

  std::string Failed() const {
    return std::string("=== Error. Can't create main") + kExe + " ===" + kEol;
  }
};

// Called only when the program is given an argument: the link needs it.
const char kHsCreate[] =
    "   IF Len( hb_AParams() ) > 0\n"
    "      ? HS_CREATE( \"x.hsx\", 10, 1, .T., 1, \"x\" )\n"
    "   ENDIF\n"
    "   ? \"linked\"\n";

TEST_F(LinkErrors, AFunctionOfALibraryLeftOutNamesTheLibrary) {
  WriteIni();
  box.Write("main.prg", CgiProgram(kHsCreate));
  RunResult r = Build({"main.prg", "-gtcgi"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(EndsWith(r.output, std::string("Error: missing function HS_CREATE(), called in "
                                             "main.prg: library hbhsx holds it (") +
                                     HsxLibrary() + "); add libs=hbhsx to the project, or -lhbhsx" +
                                     kEol + Failed()))
      << r.output;
  // The undefined reference is the linker's own line, above.
  EXPECT_NE(r.output.find("HB_FUN_HS_CREATE"), std::string::npos) << r.output;

  RunResult fixed = Build({"main.prg", "-gtcgi", "-lhbhsx"});
  EXPECT_TRUE(EndsWith(fixed.output, Succeeded(std::string("main") + kExe))) << fixed.output;
  EXPECT_EQ(fixed.output.find("Error: missing"), std::string::npos) << fixed.output;
  EXPECT_EQ(RunProgram("main"), Printed({"linked"}));
}

TEST_F(LinkErrors, AMisspeltFunctionIsDefinedNowhere) {
  WriteIni();
  box.Write("main.prg", CgiProgram("   ? ROUNDIT( 1.25 )\n"));
  box.Write("util.prg", "FUNCTION RoundIt2( n )\nRETURN Round( n, 1 )\n");
  RunResult r = Build({"main.prg", "util.prg", "-gtcgi"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(EndsWith(r.output, std::string("Error: missing function ROUNDIT(), called in "
                                             "main.prg: defined nowhere") +
                                     kEol + Failed()))
      << r.output;
}

// gcc refuses a function defined twice; MinGW's link line allows it
// (-Wl,--allow-multiple-definition), and the first module's is taken.
TEST_F(LinkErrors, AFunctionDefinedTwiceNamesBothModules) {
  WriteIni();
  box.Write("main.prg", CgiProgram("   ? WHICH()\n"));
  box.Write("a.prg", "FUNCTION Which()\nRETURN \"a\"\n");
  box.Write("b.prg", "FUNCTION Which()\nRETURN \"b\"\n");
  RunResult r = Build({"main.prg", "a.prg", "b.prg", "-gtcgi"});
#ifdef _WIN32
  EXPECT_TRUE(EndsWith(r.output, Succeeded(std::string("main") + kExe))) << r.output;
  EXPECT_EQ(RunProgram("main"), Printed({"a"}));
#else
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(EndsWith(r.output, std::string("Error: function WHICH() defined twice: in a.prg "
                                             "and in b.prg") +
                                     kEol + Failed()))
      << r.output;
#endif
}

}  // namespace
}  // namespace tolvex::testing
