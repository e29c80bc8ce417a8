// What a failed build leaves, with the real Harbour and the real compiler:
// nothing old that a later step, or the next build, takes for new. Each
// case runs serially and with -jobs, and runs the program it made.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "harbour/harbour_sandbox.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

class HarbourFailures : public RealHarbour, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    RealHarbour::SetUp();
    if (IsSkipped()) return;
    WriteIni();
  }

  // The build's arguments: the project, and -jobs=4 for the parallel case.
  std::vector<std::string> Args(const std::string& project) const {
    std::vector<std::string> args{project};
    if (std::string(GetParam()) == "Jobs") args.push_back("-jobs=4");
    return args;
  }

  // A file written after everything the last build made, whatever the file
  // system's clock.
  void WriteNewer(const std::string& file, const std::string& text, const std::string& than) const {
    const auto built = fs::last_write_time(box.Path(than));
    box.Write(file, text);
    fs::last_write_time(box.Path(file), built + std::chrono::seconds(2));
  }

  std::string Obj(const std::string& name) const {
    return std::string("obj/") + kCompilerId + "/" + name;
  }
  // The object as the compile command names it.
  std::string ObjInCommand(const std::string& name) const {
    std::string word = Obj(name);
#ifdef _WIN32
    for (char& c : word) {
      if (c == '/') c = '\\';
    }
#endif
    return word;
  }
};

std::string CFunction(const std::string& name, const std::string& value) {
  return "#include \"hbapi.h\"\nHB_FUNC( " + name + " ) { hb_retc( \"" + value + "\" ); }\n";
}

// Make mode with exitonerr=off: the build goes on after a C file fails to
// compile, and its old object must not reach the link.
TEST_P(HarbourFailures, AFailedCompileLeavesNoOldObjectToLink) {
  box.Write("app.wdprj", "makemode=on\nexitonerr=off\nobjpath=obj\ngtlib=gtcgi\nmain.prg\nutil.c\n");
  box.Write("main.prg", CgiProgram("   ? UTIL()\n"));
  box.Write("util.c", CFunction("UTIL", "old"));
  RunResult first = Build(Args("app"));
  ASSERT_TRUE(EndsWith(first.output, Succeeded(std::string("main") + kExe))) << first.output;
  EXPECT_EQ(RunProgram("main"), Printed({"old"}));

  WriteNewer("util.c", "#include \"hbapi.h\"\nHB_FUNC( UTIL ) { hb_retc( \"new\" ) }\n",
             Obj("util.o"));
  RunResult broken = Build(Args("app"));
  EXPECT_NE(broken.output.find("util.c"), std::string::npos) << broken.output;
  EXPECT_EQ(broken.output.find("created successfully"), std::string::npos) << broken.output;
  EXPECT_NE(broken.output.find("Error. Can't create main" + std::string(kExe)), std::string::npos)
      << broken.output;
  EXPECT_EQ(broken.exit_code, 1);
  EXPECT_FALSE(box.Exists(Obj("util.o"))) << "the failed compile's old object survived it";
  EXPECT_FALSE(box.Exists(std::string("main") + kExe));

  WriteNewer("util.c", CFunction("UTIL", "new"), "main.prg");
  RunResult fixed = Build(Args("app"));
  EXPECT_TRUE(EndsWith(fixed.output, Succeeded(std::string("main") + kExe))) << fixed.output;
  EXPECT_EQ(RunProgram("main"), Printed({"new"}));
}

// A library sub-project that fails before any of its tools runs (a source
// renamed to an extension the compiler does not take) loses the library of
// the build before: the parent's link cannot take it.
TEST_P(HarbourFailures, ASubProjectThatFailsItsCheckLeavesNoOldLibrary) {
  const std::string parent = "makemode=on\nobjpath=obj\ngtlib=gtcgi\nlibspath=out\nlibs=greet\n"
                             "main.prg\n:project\ntarget=lib\nsrcpath=lib\noutpath=out\n";
  box.Write("app.wdprj", parent + "greet.c\n");
  box.Write("main.prg", CgiProgram("   ? GREET()\n"));
  box.Write("lib/greet.c", CFunction("GREET", "old"));
  RunResult first = Build(Args("app"));
  ASSERT_TRUE(EndsWith(first.output, Succeeded(std::string("main") + kExe))) << first.output;
  EXPECT_EQ(RunProgram("main"), Printed({"old"}));
  ASSERT_TRUE(box.Exists("out/libgreet.a"));

  fs::rename(box.Path("lib/greet.c"), box.Path("lib/greet.cc"));
  box.Write("app.wdprj", parent + "greet.cc\n");
  RunResult broken = Build(Args("app"));
  EXPECT_NE(broken.output.find("Wrong source file extention"), std::string::npos) << broken.output;
  EXPECT_EQ(broken.output.find("created successfully"), std::string::npos) << broken.output;
  EXPECT_EQ(broken.exit_code, 1);
  EXPECT_FALSE(box.Exists("out/libgreet.a"));
  EXPECT_FALSE(box.Exists(std::string("main") + kExe)) << "linked from the old library";
}

INSTANTIATE_TEST_SUITE_P(Modes, HarbourFailures, ::testing::Values("Serial", "Jobs"),
                         [](const auto& info) { return std::string(info.param); });

// -jobs=4 in make mode: a.c fails while the compiles started beside it (b.c
// and c.c start with it, before any step has ended) run on. The program is
// named after a.c, the first file. What they made is kept and logged: once a.c is fixed, the next build compiles a.c and
// nothing whose object the failed build left.
TEST_F(HarbourFailures, WhatEndedBesideAFailureIsNotCompiledAgain) {
  const std::vector<std::string> good = {"b", "c", "d", "e", "f", "g"};
  std::string project = "makemode=on\nexitonerr=on\nobjpath=obj\ngtlib=gtcgi\na.c\n";
  std::string body = "   ? FA()";
  for (const std::string& name : good) {
    project += name + ".c\n";
    const std::string function = "F" + std::string(1, static_cast<char>(name[0] - 'a' + 'A'));
    box.Write(name + ".c", CFunction(function, name));
    body += " + " + function + "()";
  }
  box.Write("app.wdprj", project + "main.prg\n");
  box.Write("main.prg", CgiProgram(body + "\n"));
  box.Write("a.c", "#include \"hbapi.h\"\nHB_FUNC( FA ) { hb_retc( \"a\" ) }\n");
  RunResult broken = Build({"app", "-jobs=4"});
  EXPECT_EQ(broken.exit_code, 1) << broken.output;
  EXPECT_FALSE(box.Exists(Obj("a.o")));
  std::vector<std::string> kept;
  for (const std::string& name : good) {
    if (box.Exists(Obj(name + ".o"))) kept.push_back(name);
  }
  // b.c and c.c started with a.c, whatever the machine's speed.
  EXPECT_TRUE(box.Exists(Obj("b.o")) && box.Exists(Obj("c.o"))) << broken.output;

  WriteNewer("a.c", CFunction("FA", "a"), "main.prg");
  RunResult fixed = Build({"app", "-jobs=4"});
  EXPECT_TRUE(EndsWith(fixed.output, Succeeded(std::string("a") + kExe))) << fixed.output;
  EXPECT_NE(fixed.output.find("-o" + ObjInCommand("a.o")), std::string::npos) << fixed.output;
  for (const std::string& name : kept) {
    EXPECT_EQ(fixed.output.find("-o" + ObjInCommand(name + ".o")), std::string::npos)
        << name << ".c was compiled again\n" << fixed.output;
  }
  EXPECT_EQ(RunProgram("a"), Printed({"abcdefg"}));
}

#ifndef _WIN32
// The build script makes a library afresh, as a build does: a member
// dropped from the project is not in the library the script makes.
TEST_F(HarbourFailures, TheScriptsLibraryHoldsNoDroppedMember) {
  box.Write("lib.wdprj", "target=lib\noutpath=out\none.c\ntwo.c\n");
  box.Write("one.c", CFunction("ONE", "1"));
  box.Write("two.c", CFunction("TWO", "2"));
  RunResult both = Build({"lib", "-creatscr"});
  ASSERT_EQ(both.exit_code, 0) << both.output;
  RunScript("");
  const std::string both_members = box.Read("out/libone.a");
  box.Write("lib.wdprj", "target=lib\noutpath=out\none.c\n");
  RunResult one = Build({"lib", "-creatscr"});
  ASSERT_EQ(one.exit_code, 0) << one.output;
  // The script run where the old library is (a tree built before, another
  // checkout): it must not add to it.
  box.Write("out/libone.a", both_members);
  RunScript("");
  std::string members;
  int code = -1;
  os::RunCommand("/usr/bin/ar t " + box.Path("out/libone.a"),
                 [&](std::string_view chunk) { members.append(chunk); }, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(members, "one.o\n");
}
#endif

}  // namespace
}  // namespace tolvex::testing
