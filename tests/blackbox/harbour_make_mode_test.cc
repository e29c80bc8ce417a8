// Make mode with the real Harbour and gcc: an edited header and a changed
// flag of the project reach the program, and an unchanged project compiles
// nothing. The Harbour prefix comes from TOLVEX_HARBOUR; without it the
// cases are skipped.
#ifndef _WIN32

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "os/os.h"
#include "support/sandbox.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search resumes one character past the last match's start, so overlapping matches count
  // too: "aa" is found twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class RealHarbourMakeMode : public ::testing::Test {
 protected:
  void SetUp() override {
    harbour_ = os::GetEnv("TOLVEX_HARBOUR");
    // The skip returns from here, before any file is written, and gtest then leaves the test body
    // out.
    if (harbour_.empty()) GTEST_SKIP() << "TOLVEX_HARBOUR names no Harbour prefix";
    box.Write("tolvex.ini", "[HARBOUR]\nharbour_path=" + harbour_ +
                                "\n[C_COMPILER]\nid=gcc\nbin_path=/usr/bin\nharbour_lib_path=" +
                                harbour_ + "/lib\ndef_cflags=-c -Wall\ndef_syslibs=-lm -ldl\n");
    box.Write("v.ch", "#define VERSION \"1\"\n");
    box.Write("main.prg",
              "#include \"v.ch\"\nREQUEST HB_GT_CGI_DEFAULT\nPROCEDURE Main()\n"
              "   ? VERSION\n#ifdef EXTRA\n   ?? \" extra\"\n#endif\nRETURN\n");
  }

  // Rewrites the whole project file; with empty `prgflags` the line is left out rather than
  // written without a value.
  void WriteProject(const std::string& prgflags = "") const {
    box.Write("app.wdprj", "makemode=on\nobjpath=obj\ngtlib=gtcgi\n" +
                               (prgflags.empty() ? "" : "prgflags=" + prgflags + "\n") +
                               "main.prg\n");
  }

  // A file written after the last build, whatever the file system's clock.
  void WriteNewer(const std::string& file, const std::string& text) const {
    // Needs an earlier build: without the object file this call throws. The new time is set after
    // the write, which would otherwise stamp its own.
    const auto built = fs::last_write_time(box.Path("obj/gcc/main.o"));
    box.Write(file, text);
    fs::last_write_time(box.Path(file), built + std::chrono::seconds(1));
  }

  RunResult Build() const {
    return box.Run({"app"}, {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}});
  }

  // The checks are EXPECT because gtest's ASSERT cannot be used in a function that returns a
  // value. `code` starts at -1, so an exit code that is never set fails as well.
  std::string RunProgram() const {
    std::string output;
    int code = -1;
    EXPECT_EQ(os::RunCommand(box.Path("main"), [&](std::string_view chunk) { output.append(chunk); },
                             &code),
              os::kRunStarted);
    EXPECT_EQ(code, 0) << output;
    return output;
  }

  Sandbox box;
  std::string harbour_;
};

TEST_F(RealHarbourMakeMode, AChangedHeaderIsCompiledIn) {
  WriteProject();
  RunResult first = Build();
  // Stops here on failure, as the later steps need the program and its object file.
  ASSERT_EQ(first.exit_code, 0) << first.output;
  EXPECT_EQ(RunProgram(), "\n1");

  RunResult unchanged = Build();
  EXPECT_EQ(unchanged.exit_code, 0) << unchanged.output;
  // The trailing space matches the compiler being run, not a longer path that begins the same way.
  EXPECT_EQ(Count(unchanged.output, "/bin/harbour "), 0u) << unchanged.output;
  EXPECT_EQ(Count(unchanged.output, "gcc -c"), 0u) << unchanged.output;

  WriteNewer("v.ch", "#define VERSION \"2\"\n");
  RunResult second = Build();
  EXPECT_EQ(second.exit_code, 0) << second.output;
  EXPECT_EQ(Count(second.output, "/bin/harbour "), 1u) << second.output;
  EXPECT_EQ(RunProgram(), "\n2");
}

TEST_F(RealHarbourMakeMode, AChangedFlagOfTheProjectIsCompiledIn) {
  WriteProject();
  ASSERT_EQ(Build().exit_code, 0);
  EXPECT_EQ(RunProgram(), "\n1");
  // Neither main.prg nor v.ch is touched, so their times give no cause to compile again.
  WriteProject("-dEXTRA");
  RunResult second = Build();
  EXPECT_EQ(second.exit_code, 0) << second.output;
  EXPECT_EQ(Count(second.output, "/bin/harbour "), 1u) << second.output;
  EXPECT_EQ(RunProgram(), "\n1 extra");
}

}  // namespace
}  // namespace tolvex::testing

#endif  // _WIN32
