// Make mode's freshness check on a disk in memory: Check and Record driven
// directly with small steps, the virtual tool writing what a compiler
// would, the clock and the file system's time resolution set by the test.
#include "engine/freshness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/scoped_env.h"
#include "engine/command_log.h"
#include "support/virtual_disk.h"

namespace tolvex::testing {
namespace {

constexpr os::TimeMs kSecond = 1000;
constexpr os::TimeMs kHour = 3600 * kSecond;
// A tenth into a second, so that whole-second times lie before the clock.
constexpr os::TimeMs kStart = 1'700'000'000 * kSecond + 100;
// An hour before the start, on a whole second, as the disk keeps times.
constexpr os::TimeMs kHourOld = kStart - 100 - kHour;

const std::string kLog = std::string("sub/") + kCommandLogName;

// sub/a.c includes "foo.h", found in inc/ through -Iinc; the sources are an
// hour old. Each run is a Freshness of its own, as each tolvexc is.
class FreshnessTest : public ::testing::Test {
 public:
  FreshnessTest() {
    disk.SetTime(kStart);
    disk.SetResolution(kSecond);
    disk.Write("sub/a.c", "#include \"foo.h\"\nint a;\n", kHourOld);
    disk.Write("inc/foo.h", "int foo;\n", kHourOld);
    NewRun();
  }

  // The compile of sub/a.c, which lists what it read in sub/a.d.
  static Step Compile() {
    Step step;
    step.kind = StepKind::kCompile;
    step.title = "a.c";
    step.command = "cc -c -Iinc -osub/a.o sub/a.c";
    step.inputs = {"sub/a.c"};
    step.outputs = {"sub/a.o"};
    step.skip_when_current = true;
    step.logged = true;
    step.includes = IncludeSyntax::kC;
    step.read_list_file = "sub/a.d";
    step.read_list_format = ReadListFormat::kMake;
    return step;
  }

  void NewRun() {
    if (run) run->Save();
    Freshness::Options options;
    options.harbour_include = "hbinc";
    options.explain = true;
    run = std::make_unique<Freshness>(disk, options);
    run->SetEnvironment(environment);
    run->SetNotice([this](std::string_view text) { notices.emplace_back(text); });
  }

  // The virtual compiler: its target, a byte longer each time unless told
  // to write the same bytes again, and its list of what it read.
  void RunTool(const Step& step, bool same_bytes = false) {
    if (!same_bytes) ++made;
    for (const std::string& output : step.outputs) {
      disk.WriteFile(output, "made" + std::string(made, '.'));
    }
    if (step.read_list_format == ReadListFormat::kMake) {
      std::string rule = step.outputs.front() + ": " + step.inputs.front();
      for (const std::string& file : read) rule += " " + file;
      disk.WriteFile(step.read_list_file, rule + "\n");
    }
  }
  static StepResult Ended(int exit_code = 0) {
    StepResult result;
    result.started = true;
    result.exit_code = exit_code;
    return result;
  }

  // The step as the builder takes it: checked and, when not current, run
  // and recorded. True when it ran.
  bool Build(Step step) {
    if (run->Check(step).current) return false;
    RunTool(step);
    EXPECT_TRUE(run->Record(step, Ended(), true));
    return true;
  }
  std::string WhyNotCurrent(Step step) {
    Freshness::Answer answer = run->Check(step);
    return answer.current ? "current" : answer.why;
  }
  std::optional<CommandLog::Entry> LoggedEntry(const std::string& target) {
    CommandLog log;
    std::optional<std::string> text = disk.Contents(kLog);
    if (!text || !log.Parse(*text) || !log.Find(target)) return std::nullopt;
    return *log.Find(target);
  }

  // The variables a compiler reads its search paths from are the test's.
  ScopedEnv env{{{"CPATH", std::nullopt}, {"C_INCLUDE_PATH", std::nullopt}}};
  VirtualDisk disk;
  std::string environment = "COMPILER=cc\n";
  std::vector<std::string> read = {"inc/foo.h"};  // what the compiler lists
  std::unique_ptr<Freshness> run;
  std::vector<std::string> notices;
  int made = 0;
};

// A file system of whole seconds: the tool rewrites the target in the
// second of the old one, at its size. The old target went in Check, so the
// one there is this run's.
TEST_F(FreshnessTest, ATargetRewrittenInTheSameSecondAtTheSameSizeIsWritten) {
  Step step = Compile();
  ASSERT_TRUE(Build(step));
  const std::optional<os::FileStamp> first = disk.StampNow("sub/a.o");
  NewRun();
  step.command += " -O2";
  ASSERT_FALSE(run->Check(step).current);
  EXPECT_FALSE(disk.HasFile("sub/a.o"));
  RunTool(step, true);
  ASSERT_EQ(disk.StampNow("sub/a.o"), first) << "the clock stayed in the second";
  EXPECT_TRUE(run->Record(step, Ended(), true));
  NewRun();
  EXPECT_EQ(WhyNotCurrent(step), "current");
}

TEST_F(FreshnessTest, AToolThatWroteNothingHasNotWrittenTheOldTarget) {
  Step step = Compile();
  ASSERT_TRUE(Build(step));
  NewRun();
  step.command += " -O2";
  ASSERT_FALSE(run->Check(step).current);
  EXPECT_FALSE(run->Record(step, Ended(), true));
  EXPECT_FALSE(disk.HasFile("sub/a.o"));
  NewRun();
  EXPECT_EQ(WhyNotCurrent(step), "there is no target");
}

// exitonerr=off: a compile that exits 1 is judged good, and the build goes
// on, but what it left is no target the log may speak for.
TEST_F(FreshnessTest, ACompileThatExitedNonZeroButWasJudgedGoodIsNotLogged) {
  Step step = Compile();
  step.stops_on_error = false;
  ASSERT_TRUE(Build(step));
  NewRun();
  step.command += " -O2";
  ASSERT_FALSE(run->Check(step).current);
  RunTool(step);
  EXPECT_TRUE(run->Record(step, Ended(1), true));
  EXPECT_EQ(LoggedEntry("sub/a.o"), std::nullopt) << disk.Contents(kLog).value_or("");
  NewRun();
  EXPECT_EQ(WhyNotCurrent(step), "no log entry");
}

// A file saved while the step's tool runs: what is logged is its stamp as
// the tool could first have seen it, so the next run compiles it again.
struct SavedWhileRunningCase {
  const char* name;
  bool listed;  // the compiler writes its list; else the scanner serves
  const char* file;
  const char* why;
};
void PrintTo(const SavedWhileRunningCase& c, std::ostream* os) { *os << c.name; }

class SavedWhileRunning : public FreshnessTest,
                          public ::testing::WithParamInterface<SavedWhileRunningCase> {};

TEST_P(SavedWhileRunning, IsCompiledAgainNextTime) {
  Step step = Compile();
  if (!GetParam().listed) {
    step.read_list_file.clear();
    step.read_list_format = ReadListFormat::kNone;
  }
  const std::string file = GetParam().file;
  const os::FileStamp before = *disk.StampNow(file);
  ASSERT_FALSE(run->Check(step).current);
  disk.Tick(kSecond);
  disk.Write(file, *disk.Contents(file) + "// saved\n");
  RunTool(step);
  EXPECT_TRUE(run->Record(step, Ended(), true));
  const std::optional<CommandLog::Entry> entry = LoggedEntry("sub/a.o");
  ASSERT_TRUE(entry);
  ASSERT_TRUE(entry->source);
  if (file == "sub/a.c") {
    EXPECT_EQ(*entry->source, before);
  }
  if (file == "inc/foo.h") {
    ASSERT_EQ(entry->headers.size(), 1u);
    EXPECT_NE(entry->headers[0].stamp, *disk.StampNow(file));
    if (!GetParam().listed) {
      EXPECT_EQ(entry->headers[0].stamp, before);
    }
  }
  NewRun();
  EXPECT_EQ(WhyNotCurrent(step), GetParam().why);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavedWhileRunning,
    ::testing::Values(
        SavedWhileRunningCase{"SourceScanned", false, "sub/a.c", "sub/a.c changed"},
        SavedWhileRunningCase{"SourceListed", true, "sub/a.c", "sub/a.c changed"},
        SavedWhileRunningCase{"HeaderScanned", false, "inc/foo.h",
                              "the compiler gave no list, and the headers found by scanning "
                              "changed"},
        SavedWhileRunningCase{"HeaderListed", true, "inc/foo.h", "inc/foo.h changed"}),
    [](const auto& info) { return std::string(info.param.name); });

// The file system's clock may lag the one the start is read from: a header
// the compiler lists, first seen now, stamped up to a tick before the
// start may have been saved after it.
TEST_F(FreshnessTest, AListedHeaderStampedJustBeforeTheStartIsNotTrusted) {
  disk.SetResolution(1);
  disk.Write("sys/cfg.h", "int cfg;\n", kStart - 10);
  read.push_back("sys/cfg.h");
  Step step = Compile();
  ASSERT_TRUE(Build(step));
  NewRun();
  EXPECT_EQ(WhyNotCurrent(step), "sys/cfg.h changed");
}

// At whole-second times a file saved in the second its step starts, and
// saved again at the same size while the tool runs, keeps one stamp
// throughout: the next run must compile it again all the same.
TEST_P(SavedWhileRunning, InTheSecondOfItsStartAtTheSameSizeIsCompiledAgain) {
  Step step = Compile();
  if (!GetParam().listed) {
    step.read_list_file.clear();
    step.read_list_format = ReadListFormat::kNone;
  }
  const std::string file = GetParam().file;
  const std::string text = *disk.Contents(file);
  disk.Write(file, text + "// one\n");
  ASSERT_FALSE(run->Check(step).current);
  disk.Tick(10);
  disk.Write(file, text + "// two\n");
  RunTool(step);
  EXPECT_TRUE(run->Record(step, Ended(), true));
  NewRun();
  EXPECT_NE(WhyNotCurrent(step), "current");
}

// A stamp on a whole second is trusted once it lies a coarse file system's
// span (two seconds) before the step's start; within it, the next run
// compiles again. The source and a listed header alike.
TEST_F(FreshnessTest, AWholeSecondStampIsTrustedOnlyOutsideTheCoarseSpan) {
  const struct {
    const char* file;
    os::TimeMs before_start;
    const char* why;
  } cases[] = {
      {"sub/a.c", 3 * kSecond + 100, "current"},
      {"sub/a.c", kSecond + 100, "sub/a.c changed"},
      {"inc/foo.h", 3 * kSecond + 100, "current"},
      {"inc/foo.h", kSecond + 100, "inc/foo.h changed"},
      {"inc/foo.h", -(5 * kHour - 100), "current"},  // from a clock ahead
  };
  os::TimeMs start = kStart;
  for (const auto& c : cases) {
    disk.SetFileTime(c.file, start - c.before_start);
    ASSERT_EQ(disk.StampNow(c.file)->time % kSecond, 0) << c.file;
    Step step = Compile();
    ASSERT_TRUE(Build(step)) << c.file;
    NewRun();
    EXPECT_EQ(WhyNotCurrent(step), c.why) << c.file << " " << c.before_start;
    // The next case starts an hour later, with the file an hour old.
    start += kHour;
    disk.SetTime(start);
    disk.SetFileTime(c.file, start - 100 - kHour);
    NewRun();
  }
}

// Where the file system keeps finer times (a stamp of the run has a part
// finer than a second), a whole second is chance: the stamp is trusted.
TEST_F(FreshnessTest, AWholeSecondStampIsTrustedWhereTimesAreFiner) {
  disk.SetResolution(1);
  disk.SetFileTime("sub/a.c", kStart - 100 - kSecond);
  Step step = Compile();
  ASSERT_TRUE(Build(step));
  NewRun();
  EXPECT_EQ(WhyNotCurrent(step), "current");
}

// Where the log's compaction or an entry's append cannot be written, the
// log is left as it was or removed: never read back half-written.
struct RefusedLogCase {
  const char* name;
  bool at_compaction;  // else when the step's lines are appended
};
void PrintTo(const RefusedLogCase& c, std::ostream* os) { *os << c.name; }

class RefusedLog : public FreshnessTest, public ::testing::WithParamInterface<RefusedLogCase> {};

TEST_P(RefusedLog, IsLeftAsItWasOrRemoved) {
  Step step = Compile();
  ASSERT_TRUE(Build(step));
  // Grown well past its one live entry.
  std::string grown = *disk.Contents(kLog);
  for (int i = 0; i < 120; ++i) grown += CommandLog::ForgetLine("sub/gone" + std::to_string(i) + ".o");
  disk.Write(kLog, grown);
  NewRun();
  if (!GetParam().at_compaction) step.command += " -O2";
  ASSERT_EQ(run->Check(step).current, GetParam().at_compaction);
  disk.RefuseWrites(kLog);
  if (!GetParam().at_compaction) {
    RunTool(step);
    run->Record(step, Ended(), true);
  }
  NewRun();
  const std::optional<std::string> left = disk.Contents(kLog);
  if (left) {
    EXPECT_EQ(*left, grown);
  }
  if (!GetParam().at_compaction) {
    EXPECT_EQ(left, std::nullopt) << "the step's entry is not in it";
    EXPECT_EQ(WhyNotCurrent(step), "no log entry");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedLog,
                         ::testing::Values(RefusedLogCase{"Compaction", true},
                                           RefusedLogCase{"Append", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// gcc adds to its list: one left by an earlier run goes before the step.
TEST_F(FreshnessTest, TheCompilersOldListIsRemovedBeforeTheStep) {
  disk.Write("sub/a.d", "sub/a.o: sub/a.c old.h\n");
  Step step = Compile();
  ASSERT_FALSE(run->Check(step).current);
  EXPECT_FALSE(disk.HasFile("sub/a.d"));
  EXPECT_EQ(step.read_list_file, "sub/a.d") << "still asked for";
}

// Harbour's list is always <name>.d: where that name is the user's, it is
// neither removed nor asked for, and the scanner serves.
struct HarbourListCase {
  const char* name;
  bool directory;
};
void PrintTo(const HarbourListCase& c, std::ostream* os) { *os << c.name; }

class UsersHarbourList : public FreshnessTest,
                         public ::testing::WithParamInterface<HarbourListCase> {};

TEST_P(UsersHarbourList, IsNeitherRemovedNorAskedFor) {
  disk.Write("main.prg", "PROCEDURE Main()\nRETURN\n", kHourOld);
  if (GetParam().directory) {
    disk.MakeDirectory("main.d");
  } else {
    disk.Write("main.d", "the user's notes\n");
  }
  Step step;
  step.kind = StepKind::kHarbour;
  step.command = "harbour -n -q main.prg";
  step.inputs = {"main.prg"};
  step.outputs = {"main.c"};
  step.skip_when_current = true;
  step.logged = true;
  step.includes = IncludeSyntax::kHarbour;
  step.read_list_file = "main.d";
  step.read_list_format = ReadListFormat::kHarbour;
  step.env = {{"HARBOURCMD", "-gd"}};
  ASSERT_FALSE(run->Check(step).current);
  EXPECT_EQ(step.read_list_file, "");
  EXPECT_EQ(step.read_list_format, ReadListFormat::kNone);
  EXPECT_EQ(step.env, os::ChildEnvironment{});
  EXPECT_TRUE(disk.Exists("main.d"));
  if (!GetParam().directory) {
    EXPECT_EQ(disk.Contents("main.d"), "the user's notes\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, UsersHarbourList,
                         ::testing::Values(HarbourListCase{"File", false},
                                           HarbourListCase{"Directory", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// "obj/" and "./obj/" are one directory: a second lock of its file would
// wait for this run itself.
TEST_F(FreshnessTest, ADirectoryWrittenTwoWaysHasOneLogAndOneLock) {
  disk.Write("x.c", "int x;\n", kHourOld);
  disk.Write("y.c", "int y;\n", kHourOld);
  auto compile = [](const std::string& source, const std::string& target) {
    Step step = Compile();
    step.command = "cc -c -o" + target + " " + source;
    step.inputs = {source};
    step.outputs = {target};
    step.read_list_file.clear();
    step.read_list_format = ReadListFormat::kNone;
    return step;
  };
  const Step x = compile("x.c", "obj/x.o");
  const Step y = compile("y.c", "./obj/y.o");
  EXPECT_TRUE(Build(x));
  EXPECT_TRUE(Build(y));
  EXPECT_EQ(disk.waits(), 0);
  EXPECT_EQ(notices, std::vector<std::string>{});
  NewRun();
  EXPECT_FALSE(Build(y));
  EXPECT_FALSE(Build(x));
  EXPECT_EQ(disk.waits(), 0);
}

// Another run holds the directory: this one says so once, waits, and then
// reads what the other logged meanwhile.
TEST_F(FreshnessTest, ARunWaitsForAnotherInTheDirectoryAndReadsItsLog) {
  Step step = Compile();
  Freshness::Options options;
  options.harbour_include = "hbinc";
  Freshness other(disk, options);
  other.SetEnvironment(environment);
  Step others = step;
  ASSERT_FALSE(other.Check(others).current);
  disk.while_waiting = [&](const std::string&) {
    RunTool(others);
    EXPECT_TRUE(other.Record(others, Ended(), true));
    other.Save();
  };
  EXPECT_EQ(WhyNotCurrent(step), "current");
  EXPECT_EQ(disk.waits(), 1);
  EXPECT_EQ(notices, std::vector<std::string>{"Waiting for the other build in sub/ to end..."});
}

// A run looks at a header once however many sources include it, and a
// current step's source is stamped, never read: the log has its lines.
TEST_F(FreshnessTest, ARunReadsEachHeaderOnceAndNoCurrentSource) {
  disk.Write("sub/b.c", "#include \"foo.h\"\n", kHourOld);
  Step a = Compile();
  a.read_list_file.clear();
  a.read_list_format = ReadListFormat::kNone;
  Step b = a;
  b.command = "cc -c -Iinc -osub/b.o sub/b.c";
  b.inputs = {"sub/b.c"};
  b.outputs = {"sub/b.o"};
  ASSERT_TRUE(Build(a));
  ASSERT_TRUE(Build(b));
  EXPECT_EQ(disk.reads("inc/foo.h"), 1);
  NewRun();
  EXPECT_FALSE(Build(a));
  EXPECT_FALSE(Build(b));
  EXPECT_EQ(disk.reads("inc/foo.h"), 2);
  EXPECT_EQ(disk.stats("inc/foo.h"), 2) << "once a run";
  EXPECT_EQ(disk.reads("sub/a.c"), 1);
  EXPECT_EQ(disk.reads("sub/b.c"), 1);
}

// What -explain says, after a build of sub/a.c, for each change.
struct ReasonCase {
  const char* name;
  std::function<void(FreshnessTest&, Step&)> change;
  const char* why;
};
void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

class Reason : public FreshnessTest, public ::testing::WithParamInterface<ReasonCase> {};

TEST_P(Reason, IsTheOneCheckGives) {
  Step step = Compile();
  ASSERT_TRUE(Build(step));
  NewRun();
  ASSERT_EQ(WhyNotCurrent(step), "current");
  NewRun();
  disk.Tick(kSecond);
  GetParam().change(*this, step);
  EXPECT_EQ(WhyNotCurrent(step), GetParam().why);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reason,
    ::testing::Values(
        ReasonCase{"NoTarget", [](FreshnessTest& t, Step&) { t.disk.RemoveFile("sub/a.o"); },
                   "there is no target"},
        ReasonCase{"SourceMissing", [](FreshnessTest& t, Step&) { t.disk.RemoveFile("sub/a.c"); },
                   "sub/a.c is missing"},
        ReasonCase{"SourceNewer",
                   [](FreshnessTest& t, Step&) { t.disk.Write("sub/a.c", "int edited;\n"); },
                   "sub/a.c is newer than the target"},
        ReasonCase{"CommandChanged", [](FreshnessTest&, Step& s) { s.command += " -O2"; },
                   "the command changed"},
        ReasonCase{"EnvironmentChanged",
                   [](FreshnessTest& t, Step&) { t.run->SetEnvironment("COMPILER=cc\nCPATH=x\n"); },
                   "the compiler's environment changed"},
        ReasonCase{"TargetChangedSinceMade",
                   [](FreshnessTest& t, Step&) { t.disk.Write("sub/a.o", "a user's copy"); },
                   "the target changed since it was made"},
        ReasonCase{"SourceReplacedByAnOlderCopy",
                   [](FreshnessTest& t, Step&) {
                     t.disk.Write("sub/a.c", "#include \"foo.h\"\n", kStart - 2 * kHour);
                   },
                   "sub/a.c changed"},
        ReasonCase{"ListedHeaderChanged",
                   [](FreshnessTest& t, Step&) { t.disk.Write("inc/foo.h", "int foo2;\n"); },
                   "inc/foo.h changed"},
        ReasonCase{"ListedHeaderMissing",
                   [](FreshnessTest& t, Step&) { t.disk.RemoveFile("inc/foo.h"); },
                   "inc/foo.h is missing"},
        ReasonCase{"IncludeLineFindsAnotherFile",
                   [](FreshnessTest& t, Step&) {
                     t.disk.Write("sub/foo.h", "int nearer;\n", kHourOld);
                   },
                   "an include line now finds another file"},
        ReasonCase{"NoLogEntry", [](FreshnessTest& t, Step&) { t.disk.RemoveFile(kLog); },
                   "no log entry"},
        ReasonCase{"RunsOnEveryBuild", [](FreshnessTest&, Step& s) { s.inputs.clear(); },
                   "this step runs on every build"}),
    [](const auto& info) { return std::string(info.param.name); });

// How a tool ended, and whether its result was judged good: only a tool
// that started, exited 0, was judged good and wrote its target is logged;
// one that said it succeeded and wrote nothing has failed its step.
struct EndingCase {
  const char* name;
  bool started;
  int exit_code;
  bool good;
  bool writes;
  bool stops_on_error;
  bool written;  // what Record returns
  bool logged;
};
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class Ending : public FreshnessTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(Ending, IsLoggedOnlyWhenTheTargetWasMade) {
  const EndingCase& c = GetParam();
  Step step = Compile();
  step.stops_on_error = c.stops_on_error;
  ASSERT_FALSE(run->Check(step).current);
  if (c.writes) RunTool(step);
  StepResult result = Ended(c.exit_code);
  result.started = c.started;
  EXPECT_EQ(run->Record(step, result, c.good), c.written);
  EXPECT_EQ(LoggedEntry("sub/a.o").has_value(), c.logged);
  EXPECT_FALSE(disk.HasFile("sub/a.d")) << "no list is left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Ending,
    ::testing::Values(EndingCase{"Made", true, 0, true, true, true, true, true},
                      EndingCase{"JudgedBad", true, 0, false, true, true, true, false},
                      EndingCase{"ExitedNonZero", true, 1, false, true, true, true, false},
                      EndingCase{"NotStarted", false, 0, false, false, true, true, false},
                      EndingCase{"WroteNothing", true, 0, true, false, true, false, false},
                      // exitonerr=off: the build goes on without the target.
                      EndingCase{"WroteNothingGoingOn", true, 0, true, false, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// What a time-only rule misses, and a log that cannot be trusted: two
// compiles in sub/ whose compiler gives no list, built once, then changed.
struct RebuildCase {
  const char* name;
  std::function<void(FreshnessTest&)> change;
  std::vector<std::string> runs;  // the targets built again
};
void PrintTo(const RebuildCase& c, std::ostream* os) { *os << c.name; }

class Rebuild : public FreshnessTest, public ::testing::WithParamInterface<RebuildCase> {};

TEST_P(Rebuild, RunsExactlyTheStepsItConcerns) {
  disk.Write("sub/b.c", "int b;\n", kHourOld);
  auto scanned = [](const std::string& name) {
    Step step = Compile();
    step.command = "cc -c -Iinc -osub/" + name + ".o sub/" + name + ".c";
    step.inputs = {"sub/" + name + ".c"};
    step.outputs = {"sub/" + name + ".o"};
    step.read_list_file.clear();
    step.read_list_format = ReadListFormat::kNone;
    return step;
  };
  const std::vector<Step> steps = {scanned("a"), scanned("b")};
  for (const Step& step : steps) ASSERT_TRUE(Build(step));
  NewRun();
  disk.Tick(kSecond);
  GetParam().change(*this);
  std::vector<std::string> runs;
  for (const Step& step : steps) {
    if (Build(step)) runs.push_back(step.outputs.front());
  }
  EXPECT_EQ(runs, GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rebuild,
    ::testing::Values(
        RebuildCase{"NothingChanged", [](FreshnessTest&) {}, {}},
        RebuildCase{"SourceReplacedByAnOlderCopy",
                    [](FreshnessTest& t) {
                      t.disk.Write("sub/a.c", "#include \"foo.h\"\nint old;\n", kStart - 2 * kHour);
                    },
                    {"sub/a.o"}},
        RebuildCase{"SourceOfTheSameTimeAndAnotherSize",
                    [](FreshnessTest& t) {
                      t.disk.Write("sub/a.c", "int other;\n", t.disk.StampNow("sub/a.c")->time);
                    },
                    {"sub/a.o"}},
        RebuildCase{"HeaderReplacedByAnOlderCopy",
                    [](FreshnessTest& t) { t.disk.SetFileTime("inc/foo.h", kStart - 3 * kHour); },
                    {"sub/a.o"}},
        RebuildCase{"OnlyHeaderDeleted", [](FreshnessTest& t) { t.disk.RemoveFile("inc/foo.h"); },
                    {"sub/a.o"}},
        RebuildCase{"HeaderNowFoundEarlierInTheSearch",
                    [](FreshnessTest& t) { t.disk.Write("sub/foo.h", "", kHourOld); },
                    {"sub/a.o"}},
        RebuildCase{"TargetWrittenByAnother",
                    [](FreshnessTest& t) { t.disk.Write("sub/a.o", "a user's copy"); },
                    {"sub/a.o"}},
        // The entries are read up to the damage: what follows is built again.
        RebuildCase{"DamagedLog",
                    [](FreshnessTest& t) {
                      const std::string log = *t.disk.Contents(kLog);
                      const std::size_t second_entry = log.find("\nsub/b.o\t") + 1;
                      t.disk.Write(kLog, log.substr(0, second_entry + 12) + "\x01\xff");
                    },
                    {"sub/b.o"}},
        RebuildCase{"ForeignLog",
                    [](FreshnessTest& t) {
                      t.disk.Write(kLog, "sub/a.o\tcc -c -Iinc -osub/a.o sub/a.c\n");
                    },
                    {"sub/a.o", "sub/b.o"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolvex::testing
