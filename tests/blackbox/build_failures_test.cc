// Make mode, clean mode and every way a build fails, with fake tools.
#include <chrono>

#include "blackbox/build_sandbox.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

// Provokes failures in tolvexc builds and checks how they end: the console text, the exit status,
// the log of tools that ran and the files left behind. FAKE_ variables passed to a run tell a fake
// tool what to print, how to exit or what not to write; other tests remove a tool or lay out files
// that collide. Small text helpers put the expected console output together, and the fixtures
// supply a sandbox of one family with its sources. The last tests cover make mode, where file
// times matter, and clean mode.
const std::string kOut = "main" + kExeExt;

std::string ReadOptions(const BuildSandbox& box) {
  return kLineEnd + "Read options from " + box.S("tolvex.ini") + kLineEnd;
}

std::string Line(const std::string& text) { return text + kLineEnd; }
std::string Title(const std::string& name) { return Line("*** " + name + " *** "); }
std::string Result(const std::string& text) { return Line("=== " + text + " ==="); }

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A mingw console program: the GUI library switched off, so that only the
// compiler and linker run.
class MingwFailures : public ::testing::Test {
 protected:
  // The family is a parameter so that MingwWithoutTools can reuse this setup with other tools.
  // BuildSandbox copies it, so a temporary will do.
  explicit MingwFailures(const Family& family = kMingw) : box(family) {
    box.sb.Write("main.prg", "function main\n");
    box.sb.Write("util.c", "");
  }

  std::string Harbour() const {
    return box.S("hb/bin/harbour") + " -n -q -w -i" + box.S("hb/include") + " main.prg";
  }
  std::string Cc(const std::string& name) const {
    // The backslash is there on Unix too: the template writes it, and BuildSandbox installs a tool
    // whose file name holds it. -I. stands where a GUI build has the GUI library's include
    // directory.
    return box.S("bin") + "\\gcc -c -Wall -I" + box.S("hb/include") + " -I. -o" + name + ".o " +
           name + ".c";
  }
  RunResult Build(std::map<std::string, std::string> env = {}) const {
    return box.Run({"-gui=", "main.prg", "util.c"}, env);
  }

  // Harbour: Yes comes from main.prg in the list; a build of C files alone reports No.
  static constexpr const char* kSummary =
      "Harbour: Yes Guilib: No BuildRes: No GuiFlags: No Mt mode:No";
  BuildSandbox box;
};

TEST_F(MingwFailures, HarbourOutputWithErrorStopsTheBuild) {
  RunResult r = Build({{"FAKE_HARBOUR_SAY", "main.prg(1) Error E0030  Syntax error\n"}});
  EXPECT_EQ(r.output, ReadOptions(box) + Line(kSummary) + Title("main.prg") + Line("> " + Harbour()) +
                          Line("main.prg(1) Error E0030  Syntax error\n") + Result("Error..."));
  EXPECT_EQ(r.exit_code, 1);
  // One log entry means that Harbour ran and no compiler was started after it.
  EXPECT_EQ(box.Log().size(), 1u);
}

TEST_F(MingwFailures, HarbourOutputWithLowerCaseErrorOnlyGoesOn) {
  // Harbour's output counts as failed for Error with its capital; the word errors here must not
  // stop the build. The gcc tests below do stop on a lower-case error.
  RunResult r = Build({{"FAKE_HARBOUR_SAY", "no errors\n"}});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find(Result(kOut + " created successfully!")), std::string::npos);
}

TEST_F(MingwFailures, CompilerOutputWithAnErrorStopsTheCPhase) {
  RunResult r = Build({{"FAKE_GCC_SAY", "main.c:3: error: boom\n"}});
  // The empty line is the output of a silent Harbour run. The text ends after main.c, so util.c
  // was not tried.
  EXPECT_EQ(r.output, ReadOptions(box) + Line(kSummary) + Title("main.prg") + Line("> " + Harbour()) +
                          Line("") + Title("main.c") + Line("> " + Cc("main")) +
                          Line("main.c:3: error: boom\n") + Result("Error..."));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(box.sb.Exists("main.c")) << "the generated file is still erased";
}

TEST_F(MingwFailures, CompilerErrorsDoNotStopWhenExitOnErrorIsOff) {
  box.sb.Write("app.wdprj", "exitonerr=off\nguilib=\nmain.prg\nutil.c\n");
  // The variable holds for the whole run, and the mingw link is a gcc command too, so an error
  // text at the link must not fail the build either.
  RunResult r = box.Run({"app.wdprj"}, {{"FAKE_GCC_SAY", "main.c:3: error: boom\n"}});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find(Result(kOut + " created successfully!")), std::string::npos);
}

// A tool that exits non-zero has failed, though it wrote its file and its
// output names no error: the build ends as for an error in the output.
TEST_F(MingwFailures, HarbourThatExitsNonZeroStopsTheBuild) {
  // The message holds no Error, so the exit status alone must stop the build.
  RunResult r = Build({{"FAKE_HARBOUR_SAY", "Cannot open nothere.prg, assumed external\n"},
                       {"FAKE_HARBOUR_EXIT", "1"}});
  EXPECT_EQ(r.output, ReadOptions(box) + Line(kSummary) + Title("main.prg") + Line("> " + Harbour()) +
                          Line("Cannot open nothere.prg, assumed external\n") + Result("Error..."));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(box.Log().size(), 1u);
}

TEST_F(MingwFailures, CompilerThatExitsNonZeroStopsTheCPhase) {
  RunResult r = Build({{"FAKE_GCC_SAY", "main.c:3: oops\n"}, {"FAKE_GCC_EXIT", "1"}});
  EXPECT_EQ(r.output, ReadOptions(box) + Line(kSummary) + Title("main.prg") + Line("> " + Harbour()) +
                          Line("") + Title("main.c") + Line("> " + Cc("main")) +
                          Line("main.c:3: oops\n") + Result("Error..."));
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(MingwFailures, LinkerThatExitsNonZeroHasNotCreatedTheProgram) {
  // A ready object alone: the link is the only step.
  box.sb.Write("util.o", "");
  RunResult link = box.Run({"-gui=", "util.o"}, {{"FAKE_GCC_EXIT", "1"}});
  EXPECT_TRUE(EndsWith(link.output, Result("Error. Can't create util" + kExeExt))) << link.output;
  EXPECT_EQ(link.exit_code, 1);
}

// The user's own files: a ready object named like the object of a listed
// source, a C file named like the one Harbour would write, two sources of
// one name. Nothing runs, nothing is written over or erased.
TEST_F(MingwFailures, TargetsThatAreListedSourcesOrCollideStopTheBuild) {
  box.sb.Write("util.o", "mine");
  box.sb.Write("main.c", "mine");
  box.sb.Write("src1/u.c", "");
  box.sb.Write("src2/u.c", "");
  // A string, because adding a char to a literal would move a pointer instead of joining text.
  const std::string sep(1, kSep);
  // One run for each kind of clash: an object against a listed object, a generated C file against
  // a listed C file, and two objects against each other. In the last, u.c from src1 and u.c from
  // src2 both lose their directory and give u.o.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-gui=", "util.c", "util.o"}, "util.c would make util.o, which is the listed source util.o"},
      {{"-gui=", "main.prg", "main.c"}, "main.prg would make main.c, which is the listed source main.c"},
      {{"-gui=", "src1" + sep + "u.c", "src2" + sep + "u.c"},
       "src1" + sep + "u.c and src2" + sep + "u.c would both make u.o"},
  };
  for (const auto& c : cases) {
    RunResult r = box.Run(c.args);
    // No summary and no closing line end: the run stops before the build starts.
    EXPECT_EQ(r.output, ReadOptions(box) + kLineEnd + "Project error" + kLineEnd + c.message);
    EXPECT_EQ(r.exit_code, 1);
  }
  // The log gathers all three runs, so one check covers them.
  EXPECT_TRUE(box.Log().empty());
  EXPECT_EQ(box.sb.Read("util.o"), "mine");
  EXPECT_EQ(box.sb.Read("main.c"), "mine");
  // Clean mode accepts the same clashes with status 0, but must spare names that are also in the
  // source list.
  RunResult clean = box.Run({"-clean", "-gui=", "util.c", "util.o", "main.prg", "main.c"});
  EXPECT_EQ(clean.exit_code, 0) << clean.output;
  EXPECT_EQ(box.sb.Read("util.o"), "mine");
  EXPECT_EQ(box.sb.Read("main.c"), "mine");
}

// Lists no tools, so bin holds just an empty gcc.exe. That satisfies the tool check, yet there is
// nothing at the path of the compile command that could run, while the fake Harbour compiler is
// still installed.
class MingwWithoutTools : public MingwFailures {
 protected:
  MingwWithoutTools() : MingwFailures(Family{"mingw", "gcc.exe", "libhbvm.a", "libwendix.a", {}, {}}) {}
};

TEST_F(MingwWithoutTools, CompilerThatDoesNotStart) {
  RunResult r = Build();
  EXPECT_EQ(r.output, ReadOptions(box) + Line(kSummary) + Title("main.prg") + Line("> " + Harbour()) +
                          Line("") + Title("main.c") + Line("> " + Cc("main")) +
                          Line("Error: the compiler didn't start") + Result("Error..."));
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(MingwWithoutTools, HarbourCompilerThatDoesNotStart) {
  // The option check notices the removed compiler and complains, but the build goes on until the
  // Harbour command itself fails to start.
  fs::remove(box.S("hb/bin/harbour") + kExeExt);
  RunResult r = Build();
  EXPECT_EQ(r.output, ReadOptions(box) + kLineEnd + "Wrong options" + kLineEnd +
                          "Empty or wrong harbour executables path" + kLineEnd +
                          "Check your tolvex.ini" + Line(kSummary) + Title("main.prg") +
                          Line("> " + Harbour()) + Line("Error: the Harbour compiler didn't start") +
                          Result("Error..."));
  EXPECT_EQ(r.exit_code, 1);
}

// One C file of the bcc family: a compile and an ilink32 link, with no Harbour step.
class BorlandFailures : public ::testing::Test {
 protected:
  BorlandFailures() : box(kBcc) { box.sb.Write("a.c", ""); }
  BuildSandbox box;
};

TEST_F(BorlandFailures, LinkerThatWritesNoOutput) {
  RunResult r = box.Run({"a.c"}, {{"FAKE_ILINK32_NOWRITE", "1"}});
  EXPECT_TRUE(EndsWith(r.output, Line("") + Result("Error. Can't create a" + kExeExt))) << r.output;
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(BorlandFailures, OutputNotWrittenDuringTheBuildDoesNotCount) {
  RunResult r = box.Run({"a.c"}, {{"FAKE_ILINK32_OLD", "1"}});
  EXPECT_TRUE(EndsWith(r.output, Line("") + Result("Error. Can't create a" + kExeExt))) << r.output;
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(BorlandFailures, OldOutputIsDeletedSoALinkerThatDoesNotStartFails) {
  box.sb.Write("a" + kExeExt, "old program");
  // On Unix the backslash is part of the file's name, so the path is joined by hand here and not
  // through S.
  fs::remove(box.sb.dir() + (kSep == '/' ? "bin\\ilink32" : "bin\\ilink32.exe"));
  RunResult r = box.Run({"a.c"});
  const std::string tail = Result("Error. Can't create a" + kExeExt);
  EXPECT_TRUE(EndsWith(r.output, tail)) << r.output;
  // The old program must be gone; left in place it could be taken for the result of this build.
  EXPECT_FALSE(box.sb.Exists("a" + kExeExt));
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(BorlandFailures, ResourceCompilerThatDoesNotStart) {
  // The manifest makes the build write wendix_xp.rc and compile it, which is the step that needs
  // brc32.
  box.WriteManifest();
  fs::remove(box.sb.dir() + (kSep == '/' ? "bin\\brc32" : "bin\\brc32.exe"));
  box.sb.Write("main.prg", "function main\n");
  RunResult r = box.Run({"main.prg"});
  const std::string tail = Line("> " + box.S("bin") + "\\brc32 -r wendix_xp.rc -fowendix_xp") +
                           Line("Error: the resource compiler didn't start") + Result("Error...");
  EXPECT_TRUE(EndsWith(r.output, tail)) << r.output;
  EXPECT_TRUE(box.sb.Exists("wendix_xp.rc")) << "only a compiled manifest is erased";
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(BorlandFailures, ResourceScriptCompilerThatDoesNotStart) {
  fs::remove(box.sb.dir() + (kSep == '/' ? "bin\\brc32" : "bin\\brc32.exe"));
  box.sb.Write("app.rc", "");
  RunResult r = box.Run({"a.c", "app.rc"});
  const std::string tail = Line("> " + box.S("bin") + "\\brc32 -r app.rc -foapp") +
                           Line("Error: the resource compiler didn't start") + Result("Error...");
  EXPECT_TRUE(EndsWith(r.output, tail)) << r.output;
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(BorlandFailures, WrongSourceExtensionRunsNoTool) {
  box.sb.Write("lib.a", "");
  // Extensions are checked before a tool starts: a.c is valid and comes first, yet it isn't
  // compiled either.
  RunResult r = box.Run({"a.c", "lib.a"});
  EXPECT_EQ(r.output, ReadOptions(box) + kLineEnd + "lib.a" + kLineEnd + "Wrong source file extention");
  EXPECT_EQ(box.Log(), std::vector<std::string>{});
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(BorlandFailures, ReadyObjectFileIsLinkedInItsPlaceAndKept) {
  box.sb.Write("ready.obj", "object");
  box.sb.Write("z.c", "");
  RunResult r = box.Run({"a.c", "ready.obj", "z.c"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // The last log entry is the link. ready.obj stands between a.obj and z.obj, as in the argument
  // list.
  EXPECT_NE(box.Log().back().find(" a.obj ready.obj z.obj, a" + kExeExt + ",, "), std::string::npos);
  EXPECT_EQ(box.sb.Read("ready.obj"), "object");
}

#ifndef _WIN32
// No shell and no back-quoted command comes from a file name.
TEST(FileNames, BackQuotesAndBlanksInANameRunNothing) {
  BuildSandbox box(kGcc);
  // A shell given this name would run touch and leave a file named pwned.
  box.sb.Write("a`touch pwned`.c", "");
  box.sb.Write("my util.c", "");
  RunResult r = box.Run({"-gui=", "*.c"}, {{"FAKE_PKG_CONFIG_SAY", ""}});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(box.sb.Exists("pwned"));
  const std::vector<std::string> log = box.Log();
  // Two pairs of pkg-config and gcc, then the link: entries 1 and 3 are the compiles. ASSERT,
  // because the indexing below needs them.
  ASSERT_EQ(log.size(), 5u) << r.output;  // pkg-config runs before each compile
  // rfind takes the last -o, so the comparison covers the object and source names and not the
  // flags.
  EXPECT_EQ(log[1].substr(log[1].rfind(" -o")), " -oa`touch pwned`.o a`touch pwned`.c");
  EXPECT_EQ(log[3].substr(log[3].rfind(" -o")), " -omy util.o my util.c");
  EXPECT_TRUE(box.sb.Exists("a`touch pwned`"));
}
#endif

// Make mode comes from a project file; file times are set, not waited for.
// A first build logs what made the targets; the second compiles what the
// old rule (target older than source) finds out of date, and what changed
// since, an older time included.
TEST(MakeMode, CompilesOnlyWhatIsOlderThanItsSourceOrChanged) {
  BuildSandbox box(kMingw);
  box.sb.Write("app.wdprj", "makemode=on\nobjpath=obj\nguilib=\nmain.prg\nutil.c\nb.c\nd.c\n");
  const char* sources[] = {"main.prg", "util.c", "b.c", "d.c"};
  // An hour back, so that objects made by the first build are newer than sources at offset 0.
  const auto base = fs::file_time_type::clock::now() - std::chrono::hours(1);
  auto set = [&](const char* file, int seconds) {
    fs::last_write_time(box.S(file), base + std::chrono::seconds(seconds));
  };
  for (const char* file : sources) {
    box.sb.Write(file, "old");
    set(file, 0);
  }
  ASSERT_EQ(box.Run({"app.wdprj"}).exit_code, 0);
  box.sb.Write("tools.log", "");
  set("obj/mingw/b.o", -10);  // older than its source: compiled
  set("d.c", -3600);          // an older copy put back: compiled
  const std::string util_object = box.sb.Read("obj/mingw/util.o");
  RunResult r = box.Run({"app.wdprj"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string obj = std::string("obj") + kSep + "mingw" + kSep;
  const std::string cc = "gcc -c -Wall -I" + box.S("hb/include") + " -I. -o";
  // b.c, d.c and the link; Harbour isn't run again. b.c is taken because its object is ten seconds
  // older than the source. d.c now lies two hours back, older than its object, so that rule alone
  // wouldn't select it.
  ASSERT_EQ(box.Log().size(), 3u) << r.output;
  EXPECT_EQ(box.Log()[0], cc + obj + "b.o b.c");
  EXPECT_EQ(box.Log()[1], cc + obj + "d.o d.c");
  EXPECT_EQ(box.sb.Read("obj/mingw/util.o"), util_object);
  for (const char* file : {"obj/mingw/main.c", "obj/mingw/main.o", "obj/mingw/util.o"}) {
    EXPECT_TRUE(box.sb.Exists(file)) << "make mode keeps " << file;
  }
}

TEST(CleanMode, DeletesGeneratedFilesObjectsAndOutput) {
  BuildSandbox box(kMingw);
  const char* inputs[] = {"main.prg", "util.c", "ready.o"};
  const char* outputs[] = {"obj/mingw/main.c", "obj/mingw/main.o", "obj/mingw/util.o"};
  for (const char* file : inputs) box.sb.Write(file, "");
  // No build comes first: clean mode must work out these names from the source list and -obobj.
  for (const char* file : outputs) box.sb.Write(file, "");
  box.sb.Write(kOut, "");
  RunResult r = box.Run({"-clean", "-obobj", "main.prg", "util.c", "ready.o"});
  EXPECT_EQ(r.output, ReadOptions(box) + kLineEnd + "Cleaned");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.Log(), std::vector<std::string>{});
  // ready.o is an object but also a listed input, so it stays.
  for (const char* file : inputs) EXPECT_TRUE(box.sb.Exists(file)) << file;
  for (const char* file : outputs) EXPECT_FALSE(box.sb.Exists(file)) << file;
  EXPECT_FALSE(box.sb.Exists(kOut));
}

}  // namespace
}  // namespace tolvex::testing
