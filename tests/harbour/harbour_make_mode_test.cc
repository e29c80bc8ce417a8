// Make mode with the real Harbour: an edited header and a changed flag of
// the project reach the program, and an unchanged project compiles
// nothing.
#include <chrono>
#include <filesystem>

#include "harbour/harbour_sandbox.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

const char kCompiledMain[] = "*** main.prg *** ";
const char kCompiledC[] = "*** main.c *** ";

class HarbourMakeMode : public RealHarbour {
 protected:
  void SetUp() override {
    RealHarbour::SetUp();
    if (IsSkipped()) return;
    WriteIni();
    box.Write("v.ch", "#define VERSION \"1\"\n");
    box.Write("main.prg", CgiProgram("   ? VERSION\n#ifdef EXTRA\n   ?? \" extra\"\n#endif\n"));
    box.Write("main.prg", "#include \"v.ch\"\n" + box.Read("main.prg"));
  }

  void WriteProject(const std::string& prgflags = "") const {
    box.Write("app.wdprj", "makemode=on\nobjpath=obj\ngtlib=gtcgi\n" +
                               (prgflags.empty() ? "" : "prgflags=" + prgflags + "\n") +
                               "main.prg\n");
  }

  // A file written after the last build, whatever the file system's clock.
  void WriteNewer(const std::string& file, const std::string& text) const {
    const auto built = fs::last_write_time(box.Path(std::string("obj/") + kCompilerId + "/main.c"));
    box.Write(file, text);
    fs::last_write_time(box.Path(file), built + std::chrono::seconds(2));
  }

  RunResult BuildApp() const {
    RunResult r = Build({"app"});
    EXPECT_TRUE(EndsWith(r.output, Succeeded(std::string("main") + kExe))) << r.output;
    return r;
  }
};

TEST_F(HarbourMakeMode, AChangedHeaderIsCompiledIn) {
  WriteProject();
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"1"}));

  RunResult unchanged = BuildApp();
  EXPECT_EQ(unchanged.output.find(kCompiledMain), std::string::npos) << unchanged.output;
  EXPECT_EQ(unchanged.output.find(kCompiledC), std::string::npos) << unchanged.output;

  WriteNewer("v.ch", "#define VERSION \"2\"\n");
  RunResult changed = BuildApp();
  EXPECT_NE(changed.output.find(kCompiledMain), std::string::npos) << changed.output;
  EXPECT_EQ(RunProgram("main"), Printed({"2"}));
}

TEST_F(HarbourMakeMode, AChangedFlagOfTheProjectIsCompiledIn) {
  WriteProject();
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"1"}));
  WriteProject("-dEXTRA");
  RunResult changed = BuildApp();
  EXPECT_NE(changed.output.find(kCompiledMain), std::string::npos) << changed.output;
  EXPECT_EQ(RunProgram("main"), Printed({"1 extra"}));
}

}  // namespace
}  // namespace tolvex::testing
