// Make mode with the real Harbour: an edited header and a changed flag of
// the project reach the program, and an unchanged project compiles
// nothing.
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

  RunResult BuildApp(std::map<std::string, std::string> env = {}) const {
    RunResult r = Build({"app"}, "", std::move(env));
    EXPECT_TRUE(EndsWith(r.output, Succeeded(std::string("main") + kExe))) << r.output;
    return r;
  }

  // Sets the file's time `seconds` from what it is.
  void Shift(const std::string& file, int seconds) const {
    const std::string path = box.Path(file);
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
  }

  std::string Obj(const std::string& name) const {
    return std::string("obj/") + kCompilerId + "/" + name;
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

// Harbour reads the headers of the INCLUDE variable's directories; another
// directory there with an older header of the same name is another build.
TEST_F(HarbourMakeMode, AnotherIncludeDirectoryReachesTheProgram) {
  WriteProject();
  box.Write("main.prg", "#include \"where.ch\"\n" + CgiProgram("   ? WHERE\n"));
  box.Write("one/where.ch", "#define WHERE \"one\"\n");
  box.Write("two/where.ch", "#define WHERE \"two\"\n");
  Shift("two/where.ch", -3600);
  BuildApp({{"INCLUDE", box.Path("one")}});
  EXPECT_EQ(RunProgram("main"), Printed({"one"}));
  BuildApp({{"INCLUDE", box.Path("two")}});
  EXPECT_EQ(RunProgram("main"), Printed({"two"}));
}

// The compiler's environment lines of tolvex.ini reach the tools; another
// value is another build though every command reads the same.
TEST_F(HarbourMakeMode, AnotherEnvironmentLineReachesTheProgram) {
  WriteProject();
  box.Write("main.prg", "#include \"where.ch\"\n" + CgiProgram("   ? WHERE\n"));
  box.Write("one/where.ch", "#define WHERE \"one\"\n");
  box.Write("two/where.ch", "#define WHERE \"two\"\n");
  Shift("two/where.ch", -3600);
  WriteIni("env_1=INCLUDE=" + box.Path("one") + "\n");
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"one"}));
  WriteIni("env_1=INCLUDE=" + box.Path("two") + "\n");
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"two"}));
}

// A header beside the source hides one of the same name in a -i
// directory; deleted, the other one applies.
TEST_F(HarbourMakeMode, AHeaderNoLongerHiddenReachesTheProgram) {
  box.Write("inc/v.ch", "#define VERSION \"from inc\"\n");
  Shift("inc/v.ch", -3600);
  WriteProject("-iinc");
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"1"}));
  fs::remove(box.Path("v.ch"));
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"from inc"}));
}

// The only header deleted: the step runs and fails, as a clean build does.
TEST_F(HarbourMakeMode, ADeletedHeaderFailsAsInACleanBuild) {
  WriteProject();
  BuildApp();
  fs::remove(box.Path("v.ch"));
  RunResult r = Build({"app"});
  EXPECT_NE(r.output.find(kCompiledMain), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("created successfully"), std::string::npos) << r.output;
  EXPECT_NE(r.exit_code, 0);
}

// An older copy of the source put back (mv main.prg.bak main.prg).
TEST_F(HarbourMakeMode, AnOlderCopyOfTheSourceReachesTheProgram) {
  WriteProject();
  fs::copy_file(box.Path("main.prg"), box.Path("main.prg.bak"));
  Shift("main.prg.bak", -3600);
  box.Write("main.prg", "#include \"v.ch\"\n" + CgiProgram("   ? \"new\"\n"));
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"new"}));
  fs::rename(box.Path("main.prg.bak"), box.Path("main.prg"));
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"1"}));
}

// Targets with times in the future (a tree copied from a machine whose
// clock is ahead): an edit made now still counts.
TEST_F(HarbourMakeMode, AnEditReachesTheProgramThoughTargetsAreFromTheFuture) {
  WriteProject();
  BuildApp();
  for (const char* target : {"main.c", "main.o"}) Shift(Obj(target), 86400);
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"1"}));
  box.Write("main.prg", "#include \"v.ch\"\n" + CgiProgram("   ? \"edited\"\n"));
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"edited"}));
}

// A C source that names its header through a macro is compiled every
// time: a change of the header reaches the program.
TEST_F(HarbourMakeMode, AHeaderNamedByAMacroReachesTheProgram) {
  box.Write("app.wdprj", "makemode=on\nobjpath=obj\ngtlib=gtcgi\nmain.prg\ncfg.c\n");
  box.Write("main.prg", CgiProgram("   ? CFGVALUE()\n"));
  box.Write("cfg.c", "#include \"hbapi.h\"\n#define CFG_H \"cfg.h\"\n#include CFG_H\n"
                     "HB_FUNC( CFGVALUE ) { hb_retc( CFG_VALUE ); }\n");
  box.Write("cfg.h", "#define CFG_VALUE \"first\"\n");
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"first"}));
  box.Write("cfg.h", "#define CFG_VALUE \"second\"\n");
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"second"}));
}

// An object written by something other than its step (a user's copy of
// another build's) after it was logged is compiled again.
TEST_F(HarbourMakeMode, AnObjectCopiedOverTheBuiltOneIsCompiledAgain) {
  WriteProject("-dEXTRA");
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"1 extra"}));
  const std::string extra_object = box.Read(Obj("main.o"));
  WriteProject();
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"1"}));
  box.Write(Obj("main.o"), extra_object);
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"1"}));
}

// A library sub-project that fails to compile leaves no library of an
// earlier build: the parent's link fails instead of linking the old one.
TEST_F(HarbourMakeMode, AFailedLibrarySubProjectIsNotLinkedFromAnEarlierBuild) {
  box.Write("app.wdprj", "makemode=on\nobjpath=obj\ngtlib=gtcgi\nlibspath=out\nlibs=greet\n"
                         "main.prg\n:project\ntarget=lib\nsrcpath=lib\noutpath=out\ngreet.prg\n");
  box.Write("main.prg", CgiProgram("   ? Greet()\n"));
  box.Write("lib/greet.prg", "FUNCTION Greet()\nRETURN \"old\"\n");
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"old"}));
  box.Write("lib/greet.prg", "FUNCTION Greet(\nRETURN \"new\"\n");
  RunResult r = Build({"app"});
  EXPECT_EQ(r.output.find("created successfully"), std::string::npos) << r.output;
  EXPECT_NE(r.exit_code, 0);
  EXPECT_FALSE(box.Exists("out/libgreet.a"));
}

// What the compilers themselves say they read. Each case builds, changes
// a file (or a variable) that only the compiler knows the step read, and
// builds again: the program must show the change. No list file is ever
// left in the object directory.
class HarbourReadLists : public HarbourMakeMode {
 protected:
  void SetUp() override {
    HarbourMakeMode::SetUp();
    if (IsSkipped()) return;
  }
  void TearDown() override {
    if (IsSkipped()) return;
    for (const std::string& file : Files()) {
      EXPECT_FALSE(EndsWith(file, ".d")) << file << " left behind";
    }
  }
  void Project(const std::string& lines) const {
    box.Write("app.wdprj", "makemode=on\nobjpath=obj\ngtlib=gtcgi\n" + lines);
  }
  // The log's entry line of the target, "" without one.
  std::string LogLine(const std::string& target) const {
    const std::string log = box.Read(Obj(".tolvex_log"));
    // As the log writes it: Windows separators, a backslash doubled.
    std::string name;
    for (char c : Obj(target)) {
#ifdef _WIN32
      if (c == '/') {
        name += "\\\\";
        continue;
      }
#endif
      name += c;
    }
    const std::string start = "\n" + name + "\t";
    const std::size_t at = log.rfind(start);
    if (at == std::string::npos) return "";
    return log.substr(at + 1, log.find('\n', at + 1) - at - 1);
  }
};

// A file only Harbour's list names: the module a DO runs and that of SET
// PROCEDURE TO, both compiled into the caller's C file, a stream-included
// file, and the -u+ header of prgflags. `make` gives the file for a value.
struct HarbourListCase {
  const char* name;
  const char* prgflags;
  std::string main_body;   // main.prg after CgiProgram's Main
  const char* file;        // the file only the list names
  std::string (*make)(const std::string& value);
};

class HarbourListed : public HarbourReadLists,
                      public ::testing::WithParamInterface<HarbourListCase> {};

TEST_P(HarbourListed, AnEditOfTheFileReachesTheProgram) {
  const HarbourListCase& c = GetParam();
  Project(std::string(*c.prgflags ? "prgflags=" : "") + c.prgflags + (*c.prgflags ? "\n" : "") +
          "main.prg\n");
  box.Write("main.prg", c.main_body);
  box.Write(c.file, c.make("one"));
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"one"}));
  EXPECT_NE(LogLine("main.c").find("\t!"), std::string::npos) << LogLine("main.c");
  WriteNewer(c.file, c.make("two"));
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"two"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HarbourListed,
    ::testing::Values(
        HarbourListCase{"Do", "", CgiProgram("   DO sub\n"), "sub.prg",
                        [](const std::string& v) {
                          return "PROCEDURE sub()\n   ? \"" + v + "\"\nRETURN\n";
                        }},
        HarbourListCase{"SetProcedureTo", "",
                        "SET PROCEDURE TO other\n" + CgiProgram("   ? OtherFn()\n"), "other.prg",
                        [](const std::string& v) {
                          return "FUNCTION OtherFn()\nRETURN \"" + v + "\"\n";
                        }},
        HarbourListCase{"StreamInclude", "",
                        CgiProgram("   ? Msg()\n") +
                            "FUNCTION Msg()\n#pragma __streaminclude \"msg.txt\" | RETURN %s\n",
                        "msg.txt", [](const std::string& v) { return v; }},
        HarbourListCase{"ForcedHeader", "-u+rules.ch", CgiProgram("   ? RULE\n"), "rules.ch",
                        [](const std::string& v) { return "#define RULE \"" + v + "\"\n"; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Harbour's switches from the environment are part of what makes the C
// file: another HARBOURCMD (or CLIPPERCMD, which Harbour reads when
// HARBOURCMD is empty) is another build.
TEST_F(HarbourReadLists, HarbourSwitchesFromTheEnvironmentReachTheProgram) {
  WriteProject();
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"1"}));
  BuildApp({{"HARBOURCMD", "-dEXTRA"}});
  EXPECT_EQ(RunProgram("main"), Printed({"1 extra"}));
  BuildApp({{"CLIPPERCMD", ""}});
  EXPECT_EQ(RunProgram("main"), Printed({"1"}));
  BuildApp({{"CLIPPERCMD", "-dEXTRA"}});
  EXPECT_EQ(RunProgram("main"), Printed({"1 extra"}));
}

// -clean removes the generated files and leaves no list of gcc's behind,
// even one a run that was cut off left: its name is Tolvex's own.
TEST_F(HarbourReadLists, CleanLeavesNoList) {
  WriteProject();
  BuildApp();
  box.Write(Obj(".tolvex_main.o.d"), "main.o: obj/gcc/main.c\n");
  RunResult r = Build({"app", "-clean"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(box.Exists(Obj(".tolvex_main.o.d")));
  EXPECT_FALSE(box.Exists(Obj("main.c")));
}

#ifndef _WIN32
// The lines of the text that start with `prefix`.
std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// gcc's list, through DEPENDENCIES_OUTPUT: the command keeps its bytes.
// (Under Wine the MinGW tools are stand-ins that forward the arguments but
// not the environment, so the C steps there keep the scanner.)
class HarbourGccLists : public HarbourReadLists {
 protected:
  void SetUp() override {
    HarbourReadLists::SetUp();
    if (IsSkipped()) return;
    box.Write("main.prg", CgiProgram("   ? CFGVALUE()\n"));
  }
  void CFile(const std::string& includes) const {
    box.Write("cfg.c", "#include \"hbapi.h\"\n" + includes +
                           "HB_FUNC( CFGVALUE ) { hb_retc( CFG_VALUE ); }\n");
  }
};

TEST_F(HarbourGccLists, AHeaderForcedByIncludeInCflagsReachesTheProgram) {
  Project("cflags=-include cfg.h\nmain.prg\ncfg.c\n");
  CFile("");
  box.Write("cfg.h", "#define CFG_VALUE \"forced 1\"\n");
  RunResult first = BuildApp();
  EXPECT_NE(first.output.find("> gcc -c -Wall "), std::string::npos) << first.output;
  EXPECT_EQ(first.output.find(" -MD"), std::string::npos) << first.output;
  EXPECT_EQ(RunProgram("main"), Printed({"forced 1"}));
  EXPECT_NE(LogLine("cfg.o").find("\t!"), std::string::npos) << LogLine("cfg.o");
  EXPECT_NE(LogLine("cfg.o").find(":cfg.h"), std::string::npos) << LogLine("cfg.o");
  WriteNewer("cfg.h", "#define CFG_VALUE \"forced 2\"\n");
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"forced 2"}));
}

TEST_F(HarbourGccLists, AHeaderFoundThroughCpathReachesTheProgram) {
  Project("main.prg\ncfg.c\n");
  CFile("#include \"cp.h\"\n");
  box.Write("cpath/cp.h", "#define CFG_VALUE \"cpath 1\"\n");
  const std::map<std::string, std::string> env = {{"CPATH", box.Path("cpath")}};
  BuildApp(env);
  EXPECT_EQ(RunProgram("main"), Printed({"cpath 1"}));
  WriteNewer("cpath/cp.h", "#define CFG_VALUE \"cpath 2\"\n");
  BuildApp(env);
  EXPECT_EQ(RunProgram("main"), Printed({"cpath 2"}));
}

// A header named by a macro: the compiler's list names it, so a build
// with nothing changed compiles nothing, and an edit of it still counts.
TEST_F(HarbourGccLists, AnIncludeThroughAMacroIsLeftOutWhenNothingChanged) {
  Project("main.prg\ncfg.c\n");
  CFile("#define CFG_H \"cfg.h\"\n#include CFG_H\n");
  box.Write("cfg.h", "#define CFG_VALUE \"macro 1\"\n");
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"macro 1"}));
  RunResult unchanged = BuildApp();
  EXPECT_EQ(unchanged.output.find("*** cfg.c ***"), std::string::npos) << unchanged.output;
  EXPECT_EQ(unchanged.output.find(kCompiledMain), std::string::npos) << unchanged.output;
  WriteNewer("cfg.h", "#define CFG_VALUE \"macro 2\"\n");
  RunResult changed = BuildApp();
  EXPECT_NE(changed.output.find("*** cfg.c ***"), std::string::npos) << changed.output;
  EXPECT_EQ(RunProgram("main"), Printed({"macro 2"}));
}

// -explain: one line before each step that runs, saying why.
TEST_F(HarbourGccLists, ExplainSaysWhyEachStepRuns) {
  Project("main.prg\ncfg.c\n");
  CFile("#include \"cfg.h\"\n");
  box.Write("cfg.h", "#define CFG_VALUE \"one\"\n");
  RunResult plain = BuildApp();
  EXPECT_EQ(plain.output.find("explain:"), std::string::npos) << plain.output;
  RunResult again = Build({"app", "-explain"});
  EXPECT_EQ(Lines(again.output, "explain:"),
            (std::vector<std::string>{"explain: main: this step runs on every build"}))
      << again.output;
  WriteNewer("cfg.h", "#define CFG_VALUE \"two\"\n");
  RunResult edited = Build({"app", "-explain"});
  EXPECT_EQ(Lines(edited.output, "explain:"),
            (std::vector<std::string>{"explain: " + Obj("cfg.o") + ": cfg.h changed",
                                      "explain: main: this step runs on every build"}))
      << edited.output;
  // The line stands right before the step's title.
  EXPECT_NE(edited.output.find("explain: " + Obj("cfg.o") + ": cfg.h changed\n*** cfg.c *** \n"),
            std::string::npos)
      << edited.output;
  EXPECT_EQ(RunProgram("main"), Printed({"two"}));
  box.Write("app.wdprj", box.Read("app.wdprj") + "cflags=-DOTHER\n");
  RunResult flags = Build({"app", "-explain", "-jobs=2"});
  EXPECT_EQ(Lines(flags.output, "explain:"),
            (std::vector<std::string>{"explain: " + Obj("main.o") + ": the command changed",
                                      "explain: " + Obj("cfg.o") + ": the command changed",
                                      "explain: main: this step runs on every build"}))
      << flags.output;
  fs::remove_all(box.Path("obj"));
  RunResult fresh = Build({"app", "-explain"});
  EXPECT_EQ(Lines(fresh.output, "explain:"),
            (std::vector<std::string>{"explain: " + Obj("main.c") + ": there is no target",
                                      "explain: " + Obj("main.o") + ": there is no target",
                                      "explain: " + Obj("cfg.o") + ": there is no target",
                                      "explain: main: this step runs on every build"}))
      << fresh.output;
}
#endif

#ifndef _WIN32
// Two real runs at once in one object directory. The first run's first C
// compile goes through a launcher that waits at a named pipe, so the
// second run starts while the first holds the directory; the script
// orders everything through pipes, never through time.
class HarbourConcurrentRuns : public HarbourMakeMode {
 protected:
  void SetUp() override {
    HarbourMakeMode::SetUp();
    if (IsSkipped()) return;
    WriteIni("launcher=" + box.Path("hold.sh") + "\n");
    box.Write("hold.sh",
              "#!/bin/sh\n"
              "# The first compile says it has started and waits to be let go.\n"
              "if [ ! -e held ]; then\n"
              "  : > held; echo started > ready; read line < gate\n"
              "  [ \"$line\" = go ] || exit 1\n"
              "fi\n"
              "exec \"$@\"\n");
    os::AddOwnerExecute(box.Path("hold.sh"));
    WriteProject();
    box.Write("debug.wdprj", "makemode=on\nobjpath=obj\ngtlib=gtcgi\nprgflags=-dEXTRA\nmain.prg\n");
  }

  // Runs the script in the sandbox with tolvexc as $tvx (a process of its
  // own: $! is tolvexc's id); its output.
  std::string RunScript(const std::string& body) const {
    box.Write("runs.sh", "set -e\ncd \"$(dirname \"$0\")\"\nmkfifo gate ready\n"
                         "tvx=\"env -i PATH=/usr/bin:/bin LC_ALL=C " +
                             box.ProgramDir() + "tolvexc\"\n" + body);
    std::string output;
    int code = -1;
    os::RunCommand("bash " + box.Path("runs.sh"),
                   [&](std::string_view chunk) { output.append(chunk); }, &code);
    EXPECT_EQ(code, 0) << output;
    return output;
  }
};

// The second run waits for the first, saying so once, and then builds on
// what the first one made and logged: each program is made from the flags
// of its own run, and a later plain build takes no DEBUG object.
TEST_F(HarbourConcurrentRuns, TheSecondRunWaitsForTheFirst) {
  RunScript(
      "$tvx app > plain.out 2>&1 &\n"
      "plain=$!\n"
      "read line < ready\n"
      "mkfifo debug.pipe\n"
      "$tvx debug > debug.pipe 2>&1 &\n"
      "debug=$!\n"
      "exec 3< debug.pipe\n"
      "while IFS= read -r line <&3; do\n"
      "  echo \"$line\" >> debug.out\n"
      "  case $line in Waiting*) break;; esac\n"
      "done\n"
      "echo go > gate\n"
      "wait $plain\n"
      "cat <&3 >> debug.out\n"
      "wait $debug\n");
  const std::string plain = box.Read("plain.out");
  const std::string debug = box.Read("debug.out");
  EXPECT_TRUE(EndsWith(plain, Succeeded(std::string("main") + kExe))) << plain;
  EXPECT_TRUE(EndsWith(debug, Succeeded(std::string("main") + kExe))) << debug;
  const std::string waiting = "Waiting for the other build in obj/gcc/ to end...\n";
  EXPECT_NE(debug.find(waiting), std::string::npos) << debug;
  EXPECT_EQ(debug.find(waiting), debug.rfind(waiting)) << "said once";
  EXPECT_EQ(plain.find("Waiting"), std::string::npos) << plain;
  EXPECT_EQ(RunProgram("main"), Printed({"1 extra"}));
  BuildApp();
  EXPECT_EQ(RunProgram("main"), Printed({"1"}));
}

// A run killed while it holds the directory leaves no lock behind (its
// watchdog ends the tool it started): the next run does not wait. The gate
// is opened for reading too, so that letting go of no one never blocks.
TEST_F(HarbourConcurrentRuns, AKilledRunHoldsNothingUp) {
  RunScript(
      "$tvx app > plain.out 2>&1 &\n"
      "plain=$!\n"
      "read line < ready\n"
      "kill -9 $plain\n"
      "wait $plain || true\n"
      "timeout 120 $tvx debug > debug.out 2>&1\n"
      "echo stop 1<>gate\n");
  const std::string debug = box.Read("debug.out");
  EXPECT_EQ(debug.find("Waiting"), std::string::npos) << debug;
  EXPECT_TRUE(EndsWith(debug, Succeeded(std::string("main") + kExe))) << debug;
  EXPECT_EQ(RunProgram("main"), Printed({"1 extra"}));
}
// -clean beside a build in the same directory waits for it, as a second
// build would, and then cleans what it made. The lock file stays while the
// build holds it (removed then, a third run would lock a new file of that
// name and build beside the first); -clean removes it once it holds it.
TEST_F(HarbourConcurrentRuns, CleanWaitsForTheBuildInItsDirectory) {
  RunScript(
      "$tvx app > plain.out 2>&1 &\n"
      "plain=$!\n"
      "read line < ready\n"
      "mkfifo clean.pipe\n"
      "$tvx app -clean > clean.pipe 2>&1 &\n"
      "clean=$!\n"
      "exec 3< clean.pipe\n"
      "while IFS= read -r line <&3; do\n"
      "  echo \"$line\" >> clean.out\n"
      "  case $line in Waiting*) break;; esac\n"
      "done\n"
      "ls -A obj/gcc > while_waiting\n"
      "echo go > gate\n"
      "wait $plain\n"
      "cat <&3 >> clean.out\n"
      "wait $clean\n"
      "ls -A obj/gcc > after_clean\n");
  const std::string plain = box.Read("plain.out");
  const std::string clean = box.Read("clean.out");
  EXPECT_TRUE(EndsWith(plain, Succeeded(std::string("main") + kExe))) << plain;
  EXPECT_NE(clean.find("Waiting for the other build in obj/gcc/ to end...\n"), std::string::npos)
      << clean;
  EXPECT_TRUE(EndsWith(clean, "\nCleaned")) << clean;
  EXPECT_EQ(box.Read("while_waiting"), ".tolvex_lock\n.tolvex_log\nmain.c\n")
      << "the build's first compile holds; -clean has removed nothing";
  EXPECT_EQ(box.Read("after_clean"), "");
  EXPECT_FALSE(box.Exists(std::string("main") + kExe)) << "cleaned after the build made it";
}

// A stop signal while a parallel run waits for the directory ends the run
// at once, as it would between two steps; the other run's lock stays its
// own. SIGTERM, since a script's background job inherits SIGINT ignored,
// and an ignored signal stays ignored.
TEST_F(HarbourConcurrentRuns, AnInterruptionEndsTheWait) {
  box.MakeDir("obj/gcc");
  RunScript(
      "flock obj/gcc/.tolvex_lock -c 'echo locked > ready; read line < gate' &\n"
      "holder=$!\n"
      "read line < ready\n"
      "mkfifo run.pipe\n"
      "$tvx app -jobs > run.pipe 2>&1 &\n"
      "run=$!\n"
      "exec 3< run.pipe\n"
      "while IFS= read -r line <&3; do\n"
      "  echo \"$line\" >> run.out\n"
      "  case $line in Waiting*) break;; esac\n"
      "done\n"
      "kill -TERM $run\n"
      "status=0; wait $run || status=$?\n"
      "cat <&3 >> run.out\n"
      "echo $status > status\n"
      "echo go > gate\n"
      "wait $holder\n");
  const std::string out = box.Read("run.out");
  EXPECT_NE(out.find("Waiting for the other build in obj/gcc/ to end...\n"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("created"), std::string::npos) << out;
  EXPECT_EQ(box.Read("status"), "143\n") << out;  // died by SIGTERM
  EXPECT_FALSE(box.Exists(Obj("main.c")));
}
#endif

}  // namespace
}  // namespace tolvex::testing
