// Real programs built with the machine's gcc and run: a C program, a
// "Harbour" program (a fake Harbour compiler writes the C file; empty
// static libraries stand in for Harbour's), and a static library.
#ifndef _WIN32

#include <filesystem>

#include "blackbox/build_sandbox.h"
#include "os/os.h"

namespace tolvex::testing {
namespace {

// Builds tiny programs through tolvexc with the gcc of /usr/bin, runs them and checks what they
// print. The RealGcc fixture owns one BuildSandbox per test; Build starts tolvexc in it with a
// PATH that reaches the real tools, and RunProgram then runs the result and returns its output.
// The script test goes a step further and runs the written script with the shell itself.
const char kGccDir[] = "/usr/bin";
// The eight-byte signature that opens an ar archive; alone it is an archive without members, from
// which the linker takes nothing.
const char kEmptyArchive[] = "!<arch>\n";

// Calls greeting(), which only kGreet defines, so a link succeeds only when that object or a
// library made from it takes part.
const char kHello[] =
    "#include <stdio.h>\n"
    "const char* greeting(void);\n"
    "int main(void) { printf(\"%s\\n\", greeting()); return 0; }\n";
const char kGreet[] = "const char* greeting(void) { return \"Hello from Tolvex\"; }\n";

class RealGcc : public ::testing::Test {
 protected:
  // The real gcc and ar come from the system directory; no pkg-config and
  // no system libraries beyond libm, so that a bare machine builds.
  RealGcc()
      : box(Family{"gcc", "gcc", "libhbvm.a", "libwendix.a", {}, {}},
            "def_cflags=-c -Wall\ndef_linkflags=-lm\ndef_syslibs=-lm\n") {}

  void SetUp() override {
    if (!std::filesystem::exists(std::string(kGccDir) + "/gcc")) GTEST_SKIP() << "no gcc";
  }

  RunResult Build(const std::vector<std::string>& args) const {
    // The sandbox's bin comes first, but its gcc is just an empty file written for the tool check,
    // so the compiler that runs is the one in kGccDir.
    return box.Run(args, {{"PATH", box.sb.BinDir() + ":" + kGccDir + ":/bin"}});
  }

  std::string RunProgram(const std::string& name) const {
    std::string output;
    // Starts at -1 so that a run that reports no exit status can't pass for one that returned 0.
    int code = -1;
    EXPECT_EQ(os::RunCommand(box.S(name), [&](std::string_view chunk) { output.append(chunk); },
                             &code),
              os::kRunStarted);
    EXPECT_EQ(code, 0);
    return output;
  }

  static bool EndsWith(const std::string& text, const std::string& tail) {
    // The size test comes first: without it the unsigned subtraction would wrap for a text shorter
    // than the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }

  BuildSandbox box;
};

TEST_F(RealGcc, BuildsAndRunsACProgram) {
  box.sb.Write("hello.c", kHello);
  box.sb.Write("greet.c", kGreet);
  RunResult r = Build({"hello.c", "greet.c"});
  EXPECT_TRUE(EndsWith(r.output, "=== hello created successfully! ===\n")) << r.output;
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(RunProgram("hello"), "Hello from Tolvex\n");
  EXPECT_FALSE(box.sb.Exists("hello.o"));
  EXPECT_FALSE(box.sb.Exists("greet.o"));
}

TEST_F(RealGcc, BuildsAndRunsAHarbourProgramAgainstItsLibraries) {
  for (const char* lib : {"hbvm", "hbrtl", "gttrm", "hbcpage", "hblang", "hbrdd", "hbmacro", "hbpp",
                          "rddntx", "rddcdx", "rddfpt", "hbsix", "hbcommon", "hbct", "hbcplr"}) {
    // Among these, libhbvm.a replaces the zero-length file that BuildSandbox wrote with a valid
    // archive.
    box.sb.Write("hb/lib/lib" + std::string(lib) + ".a", kEmptyArchive);
  }
  for (const char* lib : {"wendix", "wdmarkup", "wdutil"}) {
    box.sb.Write("gui/lib/lib" + std::string(lib) + ".a", kEmptyArchive);
  }
  box.sb.Write("main.prg", "function main\n  ? greeting()\nreturn nil\n");
  box.sb.Write("greet.c", kGreet);
  RunResult r = Build({"-obobj", "main.prg", "greet.c"});
  EXPECT_TRUE(EndsWith(r.output, "=== main created successfully! ===\n")) << r.output;
  EXPECT_EQ(r.exit_code, 0);
  // The fake Harbour compiler doesn't translate main.prg, so the program prints main and not the
  // greeting.
  EXPECT_EQ(RunProgram("main"), "main\n");
  EXPECT_FALSE(box.sb.Exists("obj/gcc/main.c"));
  EXPECT_FALSE(box.sb.Exists("obj/gcc/main.o"));
}

TEST_F(RealGcc, BuildsAStaticLibraryAndLinksAProgramWithIt) {
  box.sb.Write("hello.c", kHello);
  box.sb.Write("greet.c", kGreet);
  RunResult lib = Build({"-lib", "greet.c"});
  EXPECT_TRUE(EndsWith(lib.output, "=== ./libgreet.a created successfully! ===\n")) << lib.output;
  EXPECT_EQ(box.sb.Read("libgreet.a").substr(0, 8), kEmptyArchive);
  // greet.c isn't listed here, so greeting() can come only from libgreet.a.
  RunResult program = Build({"-lgreet", "-L.", "hello.c"});
  EXPECT_TRUE(EndsWith(program.output, "=== hello created successfully! ===\n")) << program.output;
  EXPECT_EQ(RunProgram("hello"), "Hello from Tolvex\n");
}

TEST_F(RealGcc, WrittenShellScriptBuildsTheProgram) {
  box.sb.Write("hello.c", kHello);
  box.sb.Write("greet.c", kGreet);
  RunResult r = Build({"-creatscr", "hello.c", "greet.c"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_FALSE(box.sb.Exists("hello"));
  std::string output;
  int code = -1;
  // PATH and the current directory belong to the whole test process, so both are put back after
  // the run. The check between is EXPECT, not ASSERT, so that a failure still reaches the
  // restoring lines.
  std::string saved_path = os::GetEnv("PATH");
  const std::filesystem::path saved_dir = std::filesystem::current_path();
  os::SetEnv("PATH", std::string(kGccDir) + ":/bin");
  std::filesystem::current_path(box.sb.dir());
  EXPECT_EQ(os::RunCommand("/bin/sh _wdprj.sh",
                           [&](std::string_view chunk) { output.append(chunk); }, &code),
            os::kRunStarted);
  std::filesystem::current_path(saved_dir);
  os::SetEnv("PATH", saved_path);
  EXPECT_EQ(code, 0) << output;
  EXPECT_EQ(RunProgram("hello"), "Hello from Tolvex\n");
}

TEST_F(RealGcc, CompilerErrorStopsTheBuildWithExitStatusOne) {
  box.sb.Write("bad.c", "int main(void) { return undeclared; }\n");
  RunResult r = Build({"bad.c"});
  EXPECT_NE(r.output.find("error"), std::string::npos);
  EXPECT_TRUE(EndsWith(r.output, "=== Error... ===\n")) << r.output;
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(box.sb.Exists("bad"));
}

}  // namespace
}  // namespace tolvex::testing

#endif
