// Make mode with the real Harbour and gcc: what a build leaves beside the
// sources, what the compilers' lists leave out, and what counts as written.
// Each case builds, changes one thing, and builds again; the program must
// show the change, or the files the user owns must be as they were.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "harbour/harbour_sandbox.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

// A case of a table prints as its name.
template <typename Case>
  requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class HarbourFreshness : public RealHarbour {
 protected:
  void SetUp() override {
    RealHarbour::SetUp();
    if (IsSkipped()) return;
    WriteIni();
  }

  RunResult BuildOk(const std::vector<std::string>& args,
                    std::map<std::string, std::string> env = {}) const {
    RunResult r = Build(args, "", std::move(env));
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(EndsWith(r.output, Succeeded(std::string("main") + kExe))) << r.output;
    return r;
  }

  // Sets the file's time `seconds` from what it is.
  void Shift(const std::string& file, int seconds) const {
    const std::string path = box.Path(file);
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
  }

  // Writes the file with a time after that of `built`, whatever the clock.
  void WriteAfter(const std::string& file, const std::string& text,
                  const std::string& built) const {
    const auto then = fs::last_write_time(box.Path(built));
    box.Write(file, text);
    fs::last_write_time(box.Path(file), then + std::chrono::seconds(2));
  }

  // A main.prg that prints CFGVALUE() of a C file.
  void CallC() const { box.Write("main.prg", CgiProgram("   ? CFGVALUE()\n")); }
  static std::string CFile(const std::string& includes, const std::string& value) {
    return "#include \"hbapi.h\"\n" + includes + "HB_FUNC( CFGVALUE ) { hb_retc( " + value +
           " ); }\n";
  }
  static std::string Define(const std::string& name, const std::string& value) {
    return "#define " + name + " \"" + value + "\"\n";
  }
};

// --- What the build leaves beside the sources -----------------------------

// Without an object directory the files a build makes stand beside the
// sources: those of the user there are not the build's.
struct BuildWay {
  const char* name;
  std::vector<std::string> build;  // of main.prg
};

class HarbourBesideTheSource : public HarbourFreshness,
                               public ::testing::WithParamInterface<BuildWay> {
 protected:
  std::vector<std::string> Args(const std::string& source, const std::string& more = "") const {
    std::vector<std::string> args = GetParam().build;
    for (std::string& arg : args) {
      if (arg == "main.prg") arg = source;
    }
    if (!more.empty()) args.push_back(more);
    return args;
  }
};

TEST_P(HarbourBesideTheSource, TheUsersOwnDotDFileSurvivesBuildAndClean) {
  box.Write("app.wdprj", "makemode=on\ngtlib=gtcgi\nmain.prg\n");
  box.Write("main.prg", CgiProgram("   ? \"built\"\n"));
  const std::string mine = "main: main.prg\n\t# the user's own notes\n";
  box.Write("main.d", mine);
  BuildOk(Args("main.prg"));
  EXPECT_EQ(RunProgram("main"), Printed({"built"}));
  EXPECT_EQ(box.Read("main.d"), mine) << "after the build";
  BuildOk(Args("main.prg"));
  EXPECT_EQ(box.Read("main.d"), mine) << "after a build with nothing to do";
  RunResult clean = Build(Args("main.prg", "-clean"));
  EXPECT_EQ(clean.exit_code, 0) << clean.output;
  EXPECT_EQ(box.Read("main.d"), mine) << "after -clean";
}

TEST_P(HarbourBesideTheSource, ASourceBesideADirectoryOfItsNameAndDotDBuilds) {
  box.Write("app.wdprj", "makemode=on\ngtlib=gtcgi\nconf.prg\n");
  box.Write("conf.prg", CgiProgram("   ? \"conf\"\n"));
  box.Write("conf.d/10-site.conf", "site=1\n");
  RunResult r = Build(Args("conf.prg"));
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(EndsWith(r.output, Succeeded(std::string("conf") + kExe))) << r.output;
  if (r.exit_code == 0) {
    EXPECT_EQ(RunProgram("conf"), Printed({"conf"}));
  }
  EXPECT_EQ(box.Read("conf.d/10-site.conf"), "site=1\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, HarbourBesideTheSource,
                         ::testing::Values(BuildWay{"Project", {"app"}},
                                           BuildWay{"CommandLine", {"-inc", "-gtcgi", "main.prg"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A new header that hides the old one ------------------------------------

// The header a source reads is found in a directory of the search path; a
// new one of that name in a place searched earlier is what the compiler
// reads from then on. It is a copy with an old time (cp -p), so only
// where it stands tells.
struct HidingCase {
  const char* name;
  const char* project;  // lines after makemode, objpath and gtlib
  bool c_source;        // sub/a.c includes the header, else main.prg does
  const char* found;    // where the header is found first
  const char* hiding;   // the new one, found before it
};

class HarbourHiddenHeader : public HarbourFreshness,
                            public ::testing::WithParamInterface<HidingCase> {};

TEST_P(HarbourHiddenHeader, ANewHeaderFoundEarlierReachesTheProgram) {
  const HidingCase& c = GetParam();
  box.Write("app.wdprj", std::string("makemode=on\nobjpath=obj\ngtlib=gtcgi\n") + c.project);
  if (c.c_source) {
    CallC();
    box.Write("sub/a.c", CFile("#include \"foo.h\"\n", "FOO"));
  } else {
    box.Write("main.prg", "#include \"v.ch\"\n" + CgiProgram("   ? FOO\n"));
  }
  box.Write(c.found, Define("FOO", "old"));
  BuildOk({"app"});
  EXPECT_EQ(RunProgram("main"), Printed({"old"}));
  box.Write(c.hiding, Define("FOO", "new"));
  Shift(c.hiding, -3600);
  BuildOk({"app"});
  EXPECT_EQ(RunProgram("main"), Printed({"new"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HarbourHiddenHeader,
    ::testing::Values(
        HidingCase{"CBesideTheSource", "cflags=-Iinc\nmain.prg\nsub/a.c\n", true, "inc/foo.h",
                   "sub/foo.h"},
        HidingCase{"CInAnEarlierDirectory", "cflags=-Ifirst -Isecond\nmain.prg\nsub/a.c\n", true,
                   "second/foo.h", "first/foo.h"},
        HidingCase{"HarbourBesideTheSource", "prgflags=-iinc\nmain.prg\n", false, "inc/v.ch",
                   "v.ch"},
        HidingCase{"HarbourInAnEarlierDirectory", "prgflags=-ifirst -isecond\nmain.prg\n", false,
                   "second/v.ch", "first/v.ch"}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// --- What gcc's list leaves out or writes its own way -----------------------

// gcc's DEPENDENCIES_OUTPUT leaves out system headers, as -MMD does: one
// of a -isystem or -idirafter directory, and one that a header marked with `#pragma GCC
// system_header` includes (the marked header itself is listed). An edit
// of either is what the compiler reads.
struct SystemHeaderCase {
  const char* name;
  const char* cflags;
  std::map<std::string, std::string> headers;  // file: includes before the define
  const char* edited;                          // the header that defines CFG_VALUE
  const char* include;                         // the line of cfg.c
};

class HarbourSystemHeader : public HarbourFreshness,
                            public ::testing::WithParamInterface<SystemHeaderCase> {};

TEST_P(HarbourSystemHeader, AnEditReachesTheProgram) {
  const SystemHeaderCase& c = GetParam();
  box.Write("app.wdprj", std::string("makemode=on\nobjpath=obj\ngtlib=gtcgi\ncflags=") + c.cflags +
                             "\nmain.prg\ncfg.c\n");
  CallC();
  box.Write("cfg.c", CFile(std::string(c.include) + "\n", "CFG_VALUE"));
  for (const auto& [file, text] : c.headers) box.Write(file, text);
  box.Write(c.edited, Define("CFG_VALUE", "first"));
  BuildOk({"app"});
  EXPECT_EQ(RunProgram("main"), Printed({"first"}));
  WriteAfter(c.edited, Define("CFG_VALUE", "second"), std::string("obj/") + kCompilerId + "/cfg.o");
  BuildOk({"app"});
  EXPECT_EQ(RunProgram("main"), Printed({"second"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HarbourSystemHeader,
    ::testing::Values(
        SystemHeaderCase{"Isystem", "-isystem sysinc", {}, "sysinc/s.h", "#include <s.h>"},
        SystemHeaderCase{"Idirafter", "-idirafter after", {}, "after/x.h", "#include \"x.h\""},
        SystemHeaderCase{"BelowASystemHeaderPragma",
                         "-Iinc",
                         {{"inc/p.h", "#pragma GCC system_header\n#include \"q.h\"\n"}},
                         "inc/q.h",
                         "#include \"p.h\""}),
    [](const auto& info) { return std::string(info.param.name); });

// A header whose name holds a backslash before '#': gcc writes it as
// `a\\#b.h`. Read back right, a build with nothing changed compiles
// nothing.
TEST_F(HarbourFreshness, AHeaderNamedWithBackslashHashIsLeftOutWhenNothingChanged) {
  box.Write("app.wdprj", "makemode=on\nobjpath=obj\ngtlib=gtcgi\ncflags=-Iinc\nmain.prg\ncfg.c\n");
  CallC();
  box.Write("cfg.c", CFile("#include \"a\\#b.h\"\n", "CFG_VALUE"));
  box.MakeDir("inc");
  // Literally: Sandbox::Write would take the backslash for a separator.
  std::ofstream(box.dir() + "inc/a\\#b.h", std::ios::binary) << Define("CFG_VALUE", "hash");
  BuildOk({"app"});
  EXPECT_EQ(RunProgram("main"), Printed({"hash"}));
  RunResult again = BuildOk({"app", "-explain"});
  EXPECT_EQ(again.output.find("*** cfg.c ***"), std::string::npos) << again.output;
  EXPECT_EQ(again.output.find("explain: obj/gcc/cfg.o"), std::string::npos) << again.output;
}

// gcc adds its rule to a list file that exists: one a
// cut-off run left, naming a header that is gone, is not read as this
// compile's.
TEST_F(HarbourFreshness, AnOldListLeftInTheObjectDirectoryIsNotRead) {
  box.Write("app.wdprj", "makemode=on\nobjpath=obj\ngtlib=gtcgi\nmain.prg\ncfg.c\n");
  CallC();
  box.Write("cfg.c", CFile("#include \"cfg.h\"\n", "CFG_VALUE"));
  box.Write("cfg.h", Define("CFG_VALUE", "one"));
  box.Write("obj/gcc/.tolvex_cfg.o.d", "obj/gcc/cfg.o: cfg.c gone.h\n");
  BuildOk({"app"});
  EXPECT_EQ(RunProgram("main"), Printed({"one"}));
  RunResult again = BuildOk({"app"});
  EXPECT_EQ(again.output.find("*** cfg.c ***"), std::string::npos) << again.output;
  EXPECT_FALSE(box.Exists("obj/gcc/.tolvex_cfg.o.d"));
}

// --- What counts as written ----------------------------------------------------

// With exitonerr=off a C compile that exits 0 without writing its object
// (a launcher that compiled nothing) must not leave the object of the
// build before to be linked: the build fails.
TEST_F(HarbourFreshness, AnObjectNotWrittenIsNotLinkedFromTheBuildBefore) {
  WriteIni("launcher=" + box.Path("launch.sh") + "\n");
  box.Write("launch.sh", "#!/bin/sh\n# Compiles nothing once told so.\n"
                         "[ -e skip ] && exit 0\nexec \"$@\"\n");
  os::AddOwnerExecute(box.Path("launch.sh"));
  box.Write("app.wdprj", "makemode=on\nobjpath=obj\ngtlib=gtcgi\nexitonerr=off\nmain.prg\n");
  box.Write("main.prg", CgiProgram("   ? \"old\"\n"));
  BuildOk({"app"});
  EXPECT_EQ(RunProgram("main"), Printed({"old"}));
  WriteAfter("main.prg", CgiProgram("   ? \"new\"\n"), "obj/gcc/main.o");
  box.Write("skip", "");
  RunResult r = Build({"app"});
  EXPECT_NE(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("created successfully"), std::string::npos) << r.output;
}
#endif

// --- Harbour's switches from the environment ----------------------------------

// Harbour reads CLIPPERCMD only when HARBOURCMD is unset or empty: a blank
// HARBOURCMD is set, and CLIPPERCMD is then not read. Make mode gives the
// program that a build without it gives.
TEST_F(HarbourFreshness, ABlankHarbourcmdLeavesClippercmdUnreadInMakeMode) {
  box.Write("main.prg",
            CgiProgram("   ? \"plain\"\n#ifdef EXTRA\n   ?? \" extra\"\n#endif\n"));
  const std::map<std::string, std::string> env = {{"HARBOURCMD", " "}, {"CLIPPERCMD", "-dEXTRA"}};
  BuildOk({"-gtcgi", "main.prg"}, env);
  EXPECT_EQ(RunProgram("main"), Printed({"plain"})) << "Harbour's own rule";
  fs::remove(box.Path(std::string("main") + kExe));
  BuildOk({"-inc", "-gtcgi", "main.prg"}, env);
  EXPECT_EQ(RunProgram("main"), Printed({"plain"})) << "make mode";
}

}  // namespace
}  // namespace tolvex::testing
