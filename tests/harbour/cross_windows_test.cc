// Windows programs built on Linux: the Linux Harbour compiles the .prg
// files, Debian's x86_64-w64-mingw32 gcc, windres and ar do the rest with
// the MinGW Harbour's libraries (TOLVEX_HARBOUR_WIN), and every program
// built runs under Wine (in the prefix WINEPREFIX names). Programs that print
// use the CGI terminal: Windows' own needs a console, which a pipe is not.
#ifndef _WIN32

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "harbour/harbour_sandbox.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char kPrefix[] = "x86_64-w64-mingw32-";
constexpr const char kCrossGcc[] = "/usr/bin/x86_64-w64-mingw32-gcc";

// The Subsystem field of a PE file's optional header: 2 for a GUI program,
// 3 for a console one; 0 when the file is no PE file.
int Subsystem(const std::string& bytes) {
  auto read = [&bytes](std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
      value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
  };
  if (bytes.size() < 0x40 || bytes.compare(0, 2, "MZ") != 0) return 0;
  const std::size_t pe = read(0x3c, 4);
  if (bytes.size() < pe + 24 + 70 || bytes.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return 0;
  return static_cast<int>(read(pe + 24 + 68, 2));
}

// The first of the PATH's directories that holds `name`, or "".
std::string FindProgram(const std::string& name) {
  for (const std::string& dir : {std::string("/usr/bin"), std::string("/usr/local/bin"),
                                 std::string("/bin")}) {
    if (os::FileExists(dir + "/" + name)) return dir + "/" + name;
  }
  return "";
}

class CrossWindows : public RealHarbour {
 protected:
  void SetUp() override {
    RealHarbour::SetUp();
    if (IsSkipped()) return;
    std::string missing;
    windows_harbour_ = os::GetEnv("TOLVEX_HARBOUR_WIN");
    wine_ = FindProgram("wine");
    wineserver_ = FindProgram("wineserver");
    if (windows_harbour_.empty()) {
      missing = "TOLVEX_HARBOUR_WIN names no MinGW Harbour";
    } else if (!os::FileExists(windows_harbour_ + "/lib/win/mingw64/libhbvm.a")) {
      missing = windows_harbour_ + " holds no lib/win/mingw64/libhbvm.a";
    } else if (!os::FileExists(kCrossGcc)) {
      missing = std::string(kCrossGcc) + " is missing (g++-mingw-w64-x86-64)";
    } else if (wine_.empty() || wineserver_.empty()) {
      missing = "wine is not installed";
    } else if (os::GetEnv("WINEPREFIX").empty()) {
      missing = "WINEPREFIX names no Wine prefix of this run";
    }
    if (missing.empty()) return;
    // CI has every tool: there a missing one is a fault of the setup.
    if (os::GetEnv("CI") == "true") GTEST_FAIL() << missing;
    GTEST_SKIP() << missing;
  }

  // A cross compiler "win64"; `bin_path` left out is found on PATH.
  void WriteCrossIni(const std::string& extra = "", bool with_bin_path = true) const {
    box.Write("tolvex.ini", "[HARBOUR]\nharbour_path=" + harbour() +
                                "\n[C_COMPILER]\nid=win64\nfamily=mingw\ntool_prefix=" + kPrefix +
                                (with_bin_path ? "\nbin_path=/usr/bin" : "") +
                                "\nharbour_lib_path=" + windows_harbour_ + "/lib/win/mingw64\n" +
                                extra);
  }

  RunResult CrossBuild(std::vector<std::string> args, const std::string& cwd = "") const {
    args.insert(args.begin(), "-comp=win64");
    return Build(args, cwd);
  }

  // Runs a program built in the sandbox under Wine; its output, and its
  // exit status 0. The output goes through a file: the first Wine program
  // of a prefix starts Wine's services, which keep its standard output
  // open. A server that outlives the case by 30 s serves the next cases
  // (one that ends while a case starts makes that case fail).
  std::string RunUnderWine(const std::string& relative) const {
    // Now and then Wine fails to start a program at all: it exits at once,
    // not zero, having printed nothing, where every program built here
    // prints a line. Only such a start is tried again, as the suite's own
    // start does (cmake/wine-start.sh); a program that printed has run.
    box.Write("run_wine.sh",
              "\"" + wineserver_ + "\" -p30 </dev/null >/dev/null 2>&1\n"
              "for try in 1 2 3; do\n"
              "  WINEDEBUG=-all \"" + wine_ + "\" \"$1\" </dev/null >\"$2\" 2>&1 && exit 0\n"
              "  status=$?\n"
              "  [ -s \"$2\" ] && exit $status\n"
              "  echo \"$1 did not start under Wine (status $status, try $try)\" >&2\n"
              "done\n"
              "exit $status\n");
    const std::string output_file = box.Path("wine_output.txt");
    std::string shown;
    int code = -1;
    const std::string saved_display = os::GetEnv("DISPLAY");
    os::UnsetEnv("DISPLAY");  // no window may open
    EXPECT_EQ(os::RunCommand("/bin/sh " + box.Path("run_wine.sh") + " " + box.Path(relative) +
                                 " " + output_file,
                             [&](std::string_view chunk) { shown.append(chunk); }, &code),
              os::kRunStarted);
    if (!saved_display.empty()) os::SetEnv("DISPLAY", saved_display);
    const std::string output = box.Read("wine_output.txt");
    os::RemoveFile(output_file);
    EXPECT_EQ(code, 0) << shown << output;
    return output;
  }

  int SubsystemOf(const std::string& relative) const { return Subsystem(box.Read(relative)); }

  const std::string& windows_harbour() const { return windows_harbour_; }

 private:
  std::string windows_harbour_;
  std::string wine_;
  std::string wineserver_;
};

constexpr const char kTwiceC[] =
    "#include \"hbapi.h\"\nHB_FUNC( C_TWICE ) { hb_retni( hb_parni( 1 ) * 2 ); }\n";

// The Windows tools, the Windows Harbour libraries and system libraries,
// the Windows macros for the Harbour compiler; the compiler's directory is
// found on PATH under its prefixed name and written back with the prefix.
TEST_F(CrossWindows, ConsoleProgramRunsUnderWine) {
  WriteCrossIni("", /*with_bin_path=*/false);
  box.Write("hello.prg", CgiProgram("#ifdef __PLATFORM__WINDOWS\n   ? \"Hello, Windows\"\n"
                                    "#else\n   ? \"Hello, other\"\n#endif\n"));
  RunResult r = CrossBuild({"-gtcgi", "hello.prg"});
  ASSERT_TRUE(EndsWith(r.output, "=== hello.exe created successfully! ===\n")) << r.output;
  EXPECT_NE(r.output.find("/bin/harbour -n -q -w -undef:.ARCH. -D__PLATFORM__WINDOWS "
                          "-D__LITTLE_ENDIAN__ -D__ARCH64BIT__ -i"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("> /usr/bin/x86_64-w64-mingw32-gcc -c -Wall -I"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("> /usr/bin/x86_64-w64-mingw32-gcc -Wall -ohello.exe  hello.o  -L" +
                          windows_harbour() + "/lib/win/mingw64 -L."),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find(" -lgtcgi -lhbvm -lhbrtl -lgtgui -lgtwin "), std::string::npos);
  EXPECT_NE(r.output.find(" -lhbpcre -lhbzlib  -luser32 "), std::string::npos);
  EXPECT_EQ(RunUnderWine("hello.exe"), "\r\nHello, Windows");
  EXPECT_EQ(SubsystemOf("hello.exe"), 3);
  const std::string ini = box.Read("tolvex.ini");
  EXPECT_NE(ini.find("\nbin_path=/usr/bin\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("\ntool_prefix=x86_64-w64-mingw32-\n\n[VIEW]"), std::string::npos) << ini;
}

TEST_F(CrossWindows, PrgWithAHbFuncInC) {
  WriteCrossIni();
  box.Write("main.prg", CgiProgram("   ? C_TWICE( 21 )\n"));
  box.Write("twice.c", kTwiceC);
  RunResult r = CrossBuild({"-gtcgi", "main.prg", "twice.c"});
  ASSERT_TRUE(EndsWith(r.output, Succeeded("main.exe"))) << r.output;
  EXPECT_EQ(RunUnderWine("main.exe"), "\r\n        42");
}

TEST_F(CrossWindows, MultithreadProgram) {
  WriteCrossIni();
  box.Write("main.prg", CgiProgram("   ? hb_mtvm()\n"));
  RunResult r = CrossBuild({"-gtcgi", "-mt", "main.prg"});
  ASSERT_TRUE(EndsWith(r.output, Succeeded("main.exe"))) << r.output;
  EXPECT_NE(r.output.find(" -lgtcgi -lhbvmmt -lhbrtl "), std::string::npos) << r.output;
  EXPECT_EQ(RunUnderWine("main.exe"), "\r\n.T.");
}

// A GUI library (here one with a manifest and no libraries of its own)
// makes a GUI program: the manifest and the .rc go through windres into the
// .exe, which links with -mwindows. It runs too: its terminal is CGI.
TEST_F(CrossWindows, GuiProgramWithManifestAndResource) {
  WriteCrossIni("[GUILIB]\nid=mygui\npath=" + box.Path("gui") + "\n");
  box.Write("gui/image/WindowsXP.Manifest",
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
            "<assemblyIdentity version=\"1.0.0.0\" name=\"Tolvex.Manifest.Probe\" "
            "type=\"win32\"/>\n"
            "</assembly>\n");
  box.Write("app.rc", "100 RCDATA { \"TolvexResourceProbe\" }\n");
  box.Write("app.prg", CgiProgram("   ? \"GUI subsystem\"\n"));
  RunResult r = CrossBuild({"app.prg", "app.rc", "-lgtcgi"});
  ASSERT_TRUE(EndsWith(r.output, Succeeded("app.exe"))) << r.output;
  EXPECT_NE(r.output.find("> /usr/bin/x86_64-w64-mingw32-windres wendix_xp.rc wendix_xp.o\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("> /usr/bin/x86_64-w64-mingw32-windres app.rc app_rc.o\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("x86_64-w64-mingw32-gcc -Wall -mwindows -oapp.exe  app.o wendix_xp.o "
                          "app_rc.o -L"),
            std::string::npos)
      << r.output;
  const std::string exe = box.Read("app.exe");
  EXPECT_EQ(Subsystem(exe), 2);
  EXPECT_NE(exe.find("TolvexResourceProbe"), std::string::npos);
  EXPECT_NE(exe.find("Tolvex.Manifest.Probe"), std::string::npos);
  EXPECT_FALSE(box.Exists("wendix_xp.o") || box.Exists("app_rc.o") || box.Exists("wendix_xp.rc"));
  EXPECT_EQ(RunUnderWine("app.exe"), "\r\nGUI subsystem");
}

TEST_F(CrossWindows, LibraryLinkedIntoAProgram) {
  WriteCrossIni();
  box.Write("half.prg", "FUNCTION Half( n )\nRETURN n / 2\n");
  box.Write("twice.c", kTwiceC);
  RunResult lib = CrossBuild({"-lib", "half.prg", "twice.c", "-ohalves"});
  ASSERT_TRUE(EndsWith(lib.output, Succeeded("./libhalves.a"))) << lib.output;
  EXPECT_NE(lib.output.find("> /usr/bin/x86_64-w64-mingw32-ar rc  ./libhalves.a  half.o twice.o\n"),
            std::string::npos)
      << lib.output;
  box.Write("main.prg", CgiProgram("   ? C_TWICE( Half( 8 ) )\n"));
  RunResult prog = CrossBuild({"-gtcgi", "main.prg", "-L.", "-lhalves"});
  ASSERT_TRUE(EndsWith(prog.output, Succeeded("main.exe"))) << prog.output;
  EXPECT_EQ(RunUnderWine("main.exe"), "\r\n         8");
}

// A project that names the compiler, built with -jobs in make mode: the
// second build compiles nothing, a changed module is the only one compiled
// again. Its "win" conditions hold: the program is built for Windows.
TEST_F(CrossWindows, ParallelMakeModeProject) {
  WriteCrossIni();
  // The first compiler, the one a project that names none gets, is gcc.
  box.Write("tolvex.ini", "[C_COMPILER_0]\nid=gcc\nbin_path=/usr/bin\n" + box.Read("tolvex.ini"));
  box.Write("app.wdprj", "c_compiler=win64\nmakemode=on\nobjpath=obj\ngtlib=gtcgi\n"
                         "{win}prgflags=-dFOR_WIN\n"
                         "{unix}prgflags=-dFOR_UNIX\nmain.prg\nwords.prg\ntwice.c\n");
  box.Write("main.prg", CgiProgram("#ifdef FOR_WIN\n   ? Label(), C_TWICE( 2 )\n#endif\n"));
  box.Write("words.prg", "FUNCTION Label()\nRETURN \"first\"\n");
  box.Write("twice.c", kTwiceC);
  RunResult first = Build({"-jobs=4", "app"});
  ASSERT_TRUE(EndsWith(first.output, Succeeded("main.exe"))) << first.output;
  EXPECT_EQ(Count(first.output, "x86_64-w64-mingw32-gcc -c"), 3u) << first.output;
  EXPECT_EQ(RunUnderWine("main.exe"), "\r\nfirst          4");

  RunResult second = Build({"-jobs=4", "app"});
  ASSERT_TRUE(EndsWith(second.output, Succeeded("main.exe"))) << second.output;
  EXPECT_EQ(Count(second.output, "/bin/harbour "), 0u) << second.output;
  EXPECT_EQ(Count(second.output, "x86_64-w64-mingw32-gcc -c"), 0u) << second.output;

  box.Write("words.prg", "FUNCTION Label()\nRETURN \"second\"\n");
  fs::last_write_time(box.Path("words.prg"),
                      fs::last_write_time(box.Path("obj/win64/words.c")) + std::chrono::seconds(1));
  RunResult third = Build({"-jobs=4", "app"});
  ASSERT_TRUE(EndsWith(third.output, Succeeded("main.exe"))) << third.output;
  EXPECT_EQ(Count(third.output, "/bin/harbour "), 1u) << third.output;
  EXPECT_EQ(Count(third.output, "x86_64-w64-mingw32-gcc -c"), 1u) << third.output;
  EXPECT_EQ(RunUnderWine("main.exe"), "\r\nsecond          4");
}

// The script is run by sh in a copy of the user's files alone.
TEST_F(CrossWindows, WrittenScriptBuildsTheProgramWithSh) {
  WriteCrossIni();
  box.Write("main.prg", CgiProgram("   ? C_TWICE( 21 )\n"));
  box.Write("twice.c", kTwiceC);
  RunResult script = CrossBuild({"-gtcgi", "-creatscr", "main.prg", "twice.c"});
  ASSERT_EQ(script.exit_code, 0) << script.output;
  EXPECT_FALSE(box.Exists("main.exe"));
  const std::string text = box.Read("_wdprj.sh");
  EXPECT_NE(text.find("\n/usr/bin/x86_64-w64-mingw32-gcc -Wall -omain.exe "), std::string::npos)
      << text;
  for (const char* name : {"main.prg", "twice.c", "_wdprj.sh"}) {
    box.Write(std::string("copy/") + name, box.Read(name));
  }
  RunScript("copy");
  EXPECT_EQ(RunUnderWine("copy/main.exe"), "\r\n        42") << text;
}

}  // namespace
}  // namespace tolvex::testing

#endif
