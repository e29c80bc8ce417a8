// The run path of a build, in-process: the phases hand their steps to a
// serial runner whose tools are scripted, so each test sees the exact bytes
// shown, the commands run in order, and the files kept and deleted.
#include "build_fixture.h"
#include "engine/build.h"
#include "os/os.h"
#include "recording_runner.h"
#include "toolchain/archive_images.h"

namespace tolvex::testing {
namespace {

// Runs whole builds through BuildProject with a recording runner in place of real tools, and
// checks the commands, the console text and the files left behind. A test writes its sources,
// gives the runner a reply for the steps that matter, and builds; a step without a reply succeeds,
// leaves its output file and prints nothing. The runner and ctx last for the whole test, so a
// second build adds to the titles and console text unless they are cleared. Replies have to be set
// before the build that uses them.
const char kSummary[] = "Harbour: Yes Guilib: No BuildRes: No GuiFlags: No Mt mode:No\n";
const char kHarbour[] = "hb/bin/harbour -n -q -w -ihb/include ";

class StepRunnerTest : public UnixBuildTest {
 protected:
  StepRunnerTest() {
    tmp.Write("hb/bin/harbour", "");
    tmp.Write("hb/include/hbsetup.ch", "");
  }

  // Sources for the plain compiler.
  std::unique_ptr<WdProject> Sources(std::vector<std::string> files) {
    HCompiler& comp = PlainCompiler();
    for (const std::string& file : files) {
      // A name with a directory is not written and is left to the test. The loop has to come
      // before std::move, which may leave the list of files empty.
      if (file.find('/') == std::string::npos) tmp.Write(file, "source");
    }
    auto project = Project(comp, std::move(files));
    project->lGuiLib = false;
    return project;
  }

  // Keeps the same runner for each build of a test, so replies set earlier still apply and the
  // recorded steps add up.
  void Build(WdProject& project) { BuildProject(ctx, project, runner, false); }

  RecordingRunner runner;
};

TEST_F(StepRunnerTest, EveryStepRunsInBuildOrderAndTheIntermediatesAreErased) {
  auto project = Sources({"main.prg", "util.c", "ready.o"});
  // The reply is tied to the step's title, here the source name; a link has the program's name as
  // its title.
  runner.Script("main.prg", {"Lines 12, Functions/Procedures 1"});
  Build(*project);
  EXPECT_EQ(runner.commands,
            (std::vector<std::string>{std::string(kHarbour) + "main.prg", "cc -c -omain.o main.c",
                                      "cc -c -outil.o util.c", "ld -omain main.o util.o ready.o"}));
  // A step that prints nothing still leaves one empty line after its command, while Harbour's
  // output takes that place for main.prg.
  EXPECT_EQ(console.text, std::string(kSummary) + "*** main.prg *** \n> " + kHarbour +
                              "main.prg\nLines 12, Functions/Procedures 1\n"
                              "*** main.c *** \n> cc -c -omain.o main.c\n\n"
                              "*** util.c *** \n> cc -c -outil.o util.c\n\n"
                              "*** main *** \n> ld -omain main.o util.o ready.o\n\n"
                              "=== main created successfully! ===\n");
  EXPECT_FALSE(failed());
  // Files made on the way are erased, but ready.o came with the project and stays, although it too
  // was an input of the link.
  for (const char* erased : {"main.c", "main.o", "util.o"}) EXPECT_FALSE(os::FileExists(erased));
  for (const char* kept : {"main.prg", "util.c", "ready.o", "main"}) {
    EXPECT_TRUE(os::FileExists(kept)) << kept;
  }
  // The ten are the summary, a title and a command for each of four steps, and the result: 1 + 4 +
  // 4 + 1. Harbour's own output line is not counted.
  EXPECT_EQ(console.pauses, 10) << "one pause per progress line";
}

TEST_F(StepRunnerTest, HarbourErrorStopsTheBuildAtThatStep) {
  auto project = Sources({"a.prg", "b.prg", "c.c"});
  // No exit code is given, so the error line in the output is what stops the build.
  runner.Script("b.prg", {"b.prg(3) Error E0030  Syntax error \"x\""});
  Build(*project);
  // All Harbour steps come before the first C compile, so the stop at b.prg also means that a.c is
  // never compiled.
  EXPECT_EQ(runner.titles, (std::vector<std::string>{"a.prg", "b.prg"}));
  EXPECT_TRUE(EndsWith(console.text, "*** b.prg *** \n> " + std::string(kHarbour) +
                                         "b.prg\nb.prg(3) Error E0030  Syntax error \"x\"\n"
                                         "=== Error... ===\n"))
      << console.text;
  EXPECT_TRUE(failed());
  EXPECT_FALSE(os::FileExists("a.c")) << "made by a step that succeeded: erased";
  EXPECT_FALSE(os::FileExists("a")) << "no link after a failed step";
}

struct CompilerOutputCase {
  std::string output;
  bool exit_on_error;
  bool stops;
};

class CompilerOutputTest : public StepRunnerTest,
                           public ::testing::WithParamInterface<CompilerOutputCase> {};

TEST_P(CompilerOutputTest, ErrorWordStopsOnlyWhenTheProjectSaysSo) {
  auto project = Sources({"a.c", "b.c"});
  project->lExitOnErr = GetParam().exit_on_error;
  runner.Script("a.c", {GetParam().output});
  Build(*project);
  // The last title, "a", is the link, so going on after an error means that the program is still
  // linked.
  const std::vector<std::string> all = {"a.c", "b.c", "a"};
  const std::vector<std::string> stopped = {"a.c"};
  EXPECT_EQ(runner.titles, GetParam().stops ? stopped : all);
  EXPECT_EQ(failed(), GetParam().stops);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompilerOutputTest,
    ::testing::Values(CompilerOutputCase{"a.c:1:1: error: expected ';'", true, true},
                      CompilerOutputCase{"a.c:1:1: error: expected ';'", false, false},
                      CompilerOutputCase{"a.c:1:1: warning: unused x", true, false},
                      CompilerOutputCase{"errors.h included", true, false}));

// A tool that exits non-zero or dies from a signal (128 + its number) has
// failed even when it wrote its file and printed no error: the build goes
// as for a tool whose output reports one.
struct ExitCase {
  std::string title;  // the step whose tool fails
  int exit_code;
  bool exit_on_error;
  std::vector<std::string> titles;  // the steps that ran
  std::string ending;               // the console's last lines
};

class ToolExitTest : public StepRunnerTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ToolExitTest, ANonZeroExitIsAFailedTool) {
  const ExitCase& c = GetParam();
  auto project = Sources({"a.prg", "b.c"});
  project->lExitOnErr = c.exit_on_error;
  runner.Script(c.title, {"Cannot open nothere.prg, assumed external", c.exit_code});
  Build(*project);
  EXPECT_EQ(runner.titles, c.titles);
  EXPECT_TRUE(EndsWith(console.text, c.ending)) << console.text;
  // The expected result is read from the expected ending: the failing endings contain "Error" with
  // a capital, and kLinked does not.
  const bool fails = c.ending.find("Error") != std::string::npos;
  EXPECT_EQ(failed(), fails);
}

const char kLinked[] = "=== a created successfully! ===\n";
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolExitTest,
    ::testing::Values(
        ExitCase{"a.prg", 1, true, {"a.prg"},
                 "a.prg\nCannot open nothere.prg, assumed external\n=== Error... ===\n"},
        ExitCase{"a.prg", 1, false, {"a.prg"}, "=== Error... ===\n"},
        ExitCase{"a.prg", 128 + 9, true, {"a.prg"}, "=== Error... ===\n"},
        ExitCase{"b.c", 1, true, {"a.prg", "a.c", "b.c"},
                 "> cc -c -ob.o b.c\nCannot open nothere.prg, assumed external\n"
                 "=== Error... ===\n"},
        ExitCase{"b.c", 1, false, {"a.prg", "a.c", "b.c", "a"}, kLinked},
        ExitCase{"a", 1, true, {"a.prg", "a.c", "b.c", "a"},
                 "assumed external\n=== Error. Can't create a ===\n"},
        ExitCase{"a", 0, true, {"a.prg", "a.c", "b.c", "a"}, kLinked}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(StepRunnerTest, ToolsThatDoNotStartStopTheBuildWithTheirMessage) {
  auto project = Sources({"a.prg", "b.c"});
  // The third value says that the tool did not start. The exit code stays 0, so the build must not
  // judge by that alone.
  runner.Script("a.c", {"", 0, false});
  Build(*project);
  EXPECT_TRUE(EndsWith(console.text, "*** a.c *** \n> cc -c -oa.o a.c\n"
                                     "Error: the compiler didn't start\n=== Error... ===\n"))
      << console.text;
  EXPECT_EQ(runner.titles, (std::vector<std::string>{"a.prg", "a.c"}));
}

TEST_F(StepRunnerTest, OutputThatWasNotWrittenIsAnError) {
  tmp.Write("a", "an old program");
  auto project = Sources({"a.c"});
  // The linker starts and exits with 0 but writes nothing. If the old program were still there,
  // its presence would pass for a successful link.
  runner.Script("a", {"ld: cannot find -lx", 0, true, false});
  Build(*project);
  EXPECT_TRUE(EndsWith(console.text, "*** a *** \n> ld -oa a.o\nld: cannot find -lx\n"
                                     "=== Error. Can't create a ===\n"))
      << console.text;
  EXPECT_TRUE(failed());
  EXPECT_FALSE(os::FileExists("a")) << "the old program is removed before the link";
}

// A failed link that names Harbour functions is explained after the
// linker's output, before the result line: the callers' sources and the
// library that holds each, from the libraries the link takes (Harbour's,
// then libspath). A link that succeeds shows its output alone.
TEST_F(StepRunnerTest, AFailedLinkIsExplainedInHarboursTerms) {
  tmp.Write("hb/lib/cc/libhbhsx.a", archive_images::GnuArchive({"HB_FUN_HS_CREATE"}));
  // The linker names objects, while the explanation names sources: main.o leads back through
  // main.c to main.prg, and util.o to util.c. HS_CREATE is in the archive written above and
  // ROUNDIT is in none, so the two get different advice.
  const std::string undefined =
      "ld: main.o:(.data.rel+0x30): undefined reference to `HB_FUN_HS_CREATE'\n"
      "ld: util.o:(.data.rel+0x30): undefined reference to `HB_FUN_ROUNDIT'\n"
      "ld: util.o: in function `HB_FUN_WHICH':\n"
      "util.c:(.text+0x36): multiple definition of `HB_FUN_WHICH'; main.o:main.c:(.text+0x36): "
      "first defined here\n";
  const std::string explained =
      "Error: missing function HS_CREATE(), called in main.prg: library hbhsx holds it "
      "(hb/lib/cc/libhbhsx.a); add libs=hbhsx to the project, or -lhbhsx\n"
      "Error: missing function ROUNDIT(), called in util.c: defined nowhere\n"
      "Error: function WHICH() defined twice: in main.prg and in util.c\n";
  const struct {
    int exit_code;
    bool quiet;
    std::string ending;
  } cases[] = {
      {1, false, undefined + "\n" + explained + "=== Error. Can't create main ===\n"},
      // Shown in quiet mode too, where this linker's output is not.
      {1, true, explained + "=== Error. Can't create main ===\n"},
      {0, false, "> ld -omain main.o util.o\n" + undefined + "\n=== main created successfully! ===\n"},
  };
  for (const auto& c : cases) {
    console.text.clear();
    ctx.settings.lQuiet = c.quiet;
    auto project = Sources({"main.prg", "util.c"});
    runner.Script("main", {undefined, c.exit_code});
    Build(*project);
    EXPECT_TRUE(EndsWith(console.text, c.ending)) << console.text;
    EXPECT_EQ(console.text.find("undefined reference") == std::string::npos, c.quiet);
    EXPECT_EQ(failed(), c.exit_code != 0);
  }
}

TEST_F(StepRunnerTest, MakeModeLeavesOutStepsWhoseTargetsAreUpToDate) {
  auto project = Sources({"main.prg", "util.c"});
  project->lMake = true;
  Build(*project);
  EXPECT_EQ(runner.titles, (std::vector<std::string>{"main.prg", "main.c", "util.c", "main"}));
  // In make mode the intermediates stay on disk, since the next build compares them with their
  // sources; a plain build erases them.
  for (const char* kept : {"main.c", "main.o", "util.o"}) EXPECT_TRUE(os::FileExists(kept));

  runner.titles.clear();
  console.text.clear();
  // Project is called directly because Sources would write main.prg and util.c again and make them
  // newer than their targets.
  auto again = Project(*project->oComp, {"main.prg", "util.c"});
  again->lGuiLib = false;
  again->lMake = true;
  Build(*again);
  EXPECT_EQ(runner.titles, (std::vector<std::string>{"main"})) << "only the link always runs";
  EXPECT_EQ(console.text, std::string(kSummary) + "*** main *** \n> ld -omain main.o util.o\n\n"
                                                  "=== main created successfully! ===\n");
}

}  // namespace
}  // namespace tolvex::testing
