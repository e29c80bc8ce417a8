// Make mode's rebuild reasons beyond the times of source and target: a
// header the source includes, however deep, is newer than the target; the
// command that made the target changed; the target's last run failed or
// was cut off. Builds in-process with scripted tools; the sources are an
// hour old, so that every target a tool writes is newer than them.
#include <chrono>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <sstream>
#include <cstdint>
#include <string>
#include <utility>

#include "build_fixture.h"
#include "config/scoped_env.h"
#include "engine/build.h"
#include "engine/command_log.h"
#include "engine/disk.h"
#include "engine/freshness.h"
#include "engine/command_runner.h"
#include "os/os.h"
#include "recording_runner.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

using Titles = std::vector<std::string>;

// Which file a name stands for: a file replaced by another under the same
// name has another identity.
using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;

std::optional<FileIdentity> IdentityOf(const std::string& path) {
#ifdef _WIN32
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!known) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
#else
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
#endif
}

const Titles kEverything = {"main.prg", "main.c", "util.c", "main"};

class MakeModeTest : public UnixBuildTest {
 public:
  MakeModeTest() : comp(Compiler("cc")) {
    tmp.Write("hb/bin/harbour", "");
    tmp.Write("hb/include/hbsetup.ch", "");
    comp.cCmdComp = "cc {f} -I{hi} -Iinclude -o{obj} {src}";
    comp.cFlags = "-c";
    comp.cObjExt = ".o";
    comp.cCmdLinkExe = "ld -o{out}{objs}";
    // main.prg -> defs.ch -> inc/deep.ch, found through -iinc; util.c ->
    // "util.h" beside it and "types.h" in include/; <stdio.h> is nowhere
    // the compiler is told to look.
    WriteOld("main.prg", "#include \"defs.ch\"\nPROCEDURE Main()\nRETURN\n");
    WriteOld("inc/defs.ch", "#include \"deep.ch\"\n#include \"hbsetup.ch\"\n");
    WriteOld("inc/deep.ch", "#define VERSION \"1\"\n");
    WriteOld("util.c", "#include <stdio.h>\n#include \"util.h\"\nint util;\n");
    WriteOld("util.h", "#include <types.h>\n");
    WriteOld("include/types.h", "typedef int t;\n");
  }

  void WriteOld(const std::string& file, const std::string& text) {
    tmp.Write(file, text);
    SetTime(file, std::chrono::hours(-1));
  }
  // The file's time set from now.
  void SetTime(const std::string& file, fs::file_time_type::duration from_now) {
    fs::last_write_time(tmp.Path(file), fs::file_time_type::clock::now() + from_now);
  }
  void Write(const std::string& file, const std::string& text) { tmp.Write(file, text); }
  void MakeDir(const std::string& dir) { tmp.MakeDir(dir); }
  // Newer than anything a build writes now.
  void Touch(const std::string& file) { SetTime(file, std::chrono::hours(1)); }

  std::unique_ptr<WdProject> App(std::vector<std::string> files = {"main.prg", "util.c"}) {
    auto project = Project(comp, std::move(files));
    project->lGuiLib = false;
    project->lMake = true;
    project->cFlagsPrg = "-iinc";
    return project;
  }

  // The titles of the steps that ran. Each output the scripted tools write
  // differs in size from the one before, so it tells itself from the file
  // it replaces however coarse the file system's clock.
  Titles Build(WdProject& project) {
    runner.titles.clear();
    BuildProject(ctx, project, runner, false);
    return runner.titles;
  }
  Titles Build() { return Build(*App()); }

  // The variables a compiler reads its search paths from are the test's.
  ScopedEnv env{{{"INCLUDE", std::nullopt},
                 {"CPATH", std::nullopt},
                 {"C_INCLUDE_PATH", std::nullopt},
                 {"CPLUS_INCLUDE_PATH", std::nullopt},
                 {"HARBOURCMD", std::nullopt},
                 {"CLIPPERCMD", std::nullopt},
                 {"OBJC_INCLUDE_PATH", std::nullopt},
                 {"OBJCPLUS_INCLUDE_PATH", std::nullopt},
                 {"GCC_EXEC_PREFIX", std::nullopt},
                 {"COMPILER_PATH", std::nullopt},
                 {"SOURCE_DATE_EPOCH", std::nullopt},
                 {"GCC_COMPARE_DEBUG", std::nullopt},
                 {"DEPENDENCIES_OUTPUT", std::nullopt},
                 {"SUNPRO_DEPENDENCIES", std::nullopt}}};
  HCompiler& comp;
  RecordingRunner runner;
};

struct RebuildCase {
  const char* name;
  std::function<void(MakeModeTest&, WdProject&)> change;
  Titles runs;
};

void PrintTo(const RebuildCase& c, std::ostream* os) { *os << c.name; }

class RebuildReason : public MakeModeTest, public ::testing::WithParamInterface<RebuildCase> {};

TEST_P(RebuildReason, SecondBuildRunsExactlyTheStepsItConcerns) {
  ASSERT_EQ(Build(), kEverything);
  auto project = App();
  GetParam().change(*this, *project);
  console.text.clear();
  EXPECT_EQ(Build(*project), GetParam().runs);
  EXPECT_FALSE(failed()) << console.text;
  EXPECT_EQ(console.text.find("log"), std::string::npos) << "the log is never mentioned";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RebuildReason,
    ::testing::Values(
        RebuildCase{"NothingChanged", [](MakeModeTest&, WdProject&) {}, {"main"}},
        RebuildCase{"HeaderTwoLevelsDown",
                    [](MakeModeTest& t, WdProject&) { t.Touch("inc/deep.ch"); },
                    {"main.prg", "main.c", "main"}},
        RebuildCase{"HarbourIncludeDirectoryHeader",
                    [](MakeModeTest& t, WdProject&) { t.Touch("hb/include/hbsetup.ch"); },
                    {"main.prg", "main.c", "main"}},
        RebuildCase{"CHeaderBesideTheSource",
                    [](MakeModeTest& t, WdProject&) { t.Touch("util.h"); },
                    {"util.c", "main"}},
        RebuildCase{"CHeaderThroughMinusI",
                    [](MakeModeTest& t, WdProject&) { t.Touch("include/types.h"); },
                    {"util.c", "main"}},
        // The log knows the source's include lines at its old time only.
        RebuildCase{"SourceWithANewIncludeLine",
                    [](MakeModeTest& t, WdProject&) {
                      t.Write("util.c", "#include \"new.h\"\n");
                      t.SetTime("util.c", std::chrono::minutes(-30));
                      t.Write("new.h", "");
                      t.Touch("new.h");
                    },
                    {"util.c", "main"}},
        RebuildCase{"HarbourFlagOfTheProject",
                    [](MakeModeTest&, WdProject& p) { p.cFlagsPrg += " -dDEBUG"; },
                    {"main.prg", "main.c", "main"}},
        RebuildCase{"CFlagOfTheProject",
                    [](MakeModeTest&, WdProject& p) { p.cFlagsC = "-O2"; },
                    {"main.c", "util.c", "main"}},
        RebuildCase{"FlagOfOneSource",
                    [](MakeModeTest&, WdProject& p) { p.aFiles[1].flags = "-DONE"; },
                    {"util.c", "main"}},
        RebuildCase{"CompilerChanged",
                    [](MakeModeTest& t, WdProject&) {
                      t.comp.cCmdComp = "cc2 {f} -I{hi} -Iinclude -o{obj} {src}";
                    },
                    {"main.c", "util.c", "main"}},
        RebuildCase{"LogIsADirectory",
                    [](MakeModeTest& t, WdProject&) {
                      os::RemoveFile(kCommandLogName);
                      t.MakeDir(kCommandLogName);
                    },
                    kEverything},
        // A header shadowed by one earlier in the search (the freshness
        // test's Rebuild table has what a time-only rule misses).
        RebuildCase{"HeaderNowFoundEarlierInTheSearch",
                    [](MakeModeTest& t, WdProject&) {
                      t.WriteOld("deep.ch", "#define VERSION \"beside\"\n");
                    },
                    {"main.prg", "main.c", "main"}},
        RebuildCase{"GeneratedCWrittenByAnother",
                    [](MakeModeTest& t, WdProject&) { t.Write("main.c", "/* by hand */"); },
                    {"main.prg", "main.c", "main"}},
        RebuildCase{"CompilerVariableOfTolvexIni",
                    [](MakeModeTest& t, WdProject&) { t.comp.aEnv = {{"CPATH", "other"}}; },
                    {"main.prg", "main.c", "util.c", "main"}},
        RebuildCase{"SourceRemovedFromTheProject",
                    [](MakeModeTest&, WdProject& p) { p.aFiles.pop_back(); },
                    {"main"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each entry: the target, its command, the source's time and its include
// lines then.
std::string Hex(std::uint64_t value) {
  std::ostringstream text;
  text << std::hex << value;
  return text.str();
}

// The compiler's environment text of the "cc" compiler with no variables
// of its own and none of those the compilers read set.
const char kNoCompilerVariables[] =
    "COMPILER=cc\n\nINCLUDE=\nCPATH=\nC_INCLUDE_PATH=\nCPLUS_INCLUDE_PATH=\nHARBOURCMD=\n"
    "OBJC_INCLUDE_PATH=\nOBJCPLUS_INCLUDE_PATH=\nGCC_EXEC_PREFIX=\nCOMPILER_PATH=\n"
    "SOURCE_DATE_EPOCH=\nGCC_COMPARE_DEBUG=\nDEPENDENCIES_OUTPUT=\nSUNPRO_DEPENDENCIES=\n";

TEST_F(MakeModeTest, TheLogHoldsWhatMadeEveryTarget) {
  BuildProject(ctx, *App(), runner, false);
  auto stamp = [](const char* file) {
    const os::FileStamp stamp = *os::StampOf(file);
    return std::to_string(stamp.time) + ":" + std::to_string(stamp.size);
  };
  auto header = [&](const char* file) { return "\t@" + stamp(file) + ":" + file; };
  // No compiler variables, and none of the search-path variables set.
  const std::string env = "\t" + Hex(EnvironmentDigest(
      kNoCompilerVariables)) + "\t";
  EXPECT_EQ(ReadWholeFile(kCommandLogName),
            "# tolvex command log 2\n"
            "main.c\thb/bin/harbour -n -q -w -ihb/include -iinc main.prg" + env + stamp("main.c") +
                "\t" + stamp("main.prg") + "\t\"defs.ch" + header("inc/defs.ch") +
                header("inc/deep.ch") + header("hb/include/hbsetup.ch") + "\n"
                "main.o\tcc -c -Ihb/include -Iinclude -omain.o main.c" + env + stamp("main.o") +
                "\t" + stamp("main.c") + "\n"
                "util.o\tcc -c -Ihb/include -Iinclude -outil.o util.c" + env + stamp("util.o") +
                "\t" + stamp("util.c") + "\t<stdio.h\t\"util.h" + header("util.h") +
                header("include/types.h") + "\n");
  EXPECT_EQ(os::ListDirectory("*.new*"), std::vector<std::string>{}) << "no temporary left";
}

TEST_F(MakeModeTest, TheLogLivesInTheObjectDirectoryAndCleanRemovesIt) {
  auto project = App();
  project->cObjPath = "obj";
  Build(*project);
  EXPECT_TRUE(os::FileExists("obj/cc/" + std::string(kCommandLogName)));
  EXPECT_FALSE(os::FileExists(kCommandLogName));
  BuildProject(ctx, *App(), runner, true);  // without an object directory
  project->cObjPath = "obj";
  BuildProject(ctx, *project, runner, true);
  EXPECT_FALSE(os::FileExists("obj/cc/" + std::string(kCommandLogName)));
}

TEST_F(MakeModeTest, WithoutMakeModeNoLogIsWritten) {
  auto project = App();
  project->lMake = false;
  EXPECT_EQ(Build(*project), kEverything);
  EXPECT_FALSE(fs::exists(kCommandLogName));
}

TEST_F(MakeModeTest, EachHeaderIsReadOncePerRun) {
  // Two sources include the same header; once the first has been checked,
  // the header is gone, and the second still sees it as it was.
  WriteOld("two.c", "#include \"util.h\"\n");
  auto project = App({"util.c", "two.c"});
  ASSERT_EQ(Build(*project), (Titles{"util.c", "two.c", "util"}));
  Touch("util.h");
  runner.Script("util.c", {});
  runner.while_running = [](const Step& step) {
    if (step.title == "util.c") os::RemoveFile("util.h");
  };
  EXPECT_EQ(Build(*App({"util.c", "two.c"})), (Titles{"util.c", "two.c", "util"}));
}

struct FailureCase {
  const char* name;
  bool exit_on_error;
  ScriptedTool tool;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailedStep : public MakeModeTest, public ::testing::WithParamInterface<FailureCase> {};

// The second build changes the C flags; util.c's tool writes its object and
// fails. That object is not taken for made by the new command, whether the
// failure stopped the build or not.
TEST_P(FailedStep, ItsTargetIsBuiltAgainNextTime) {
  ASSERT_EQ(Build(), kEverything);
  auto failing = App();
  failing->cFlagsC = "-O2";
  failing->lExitOnErr = GetParam().exit_on_error;
  runner.Script("util.c", GetParam().tool);
  Build(*failing);
  EXPECT_EQ(failed(), GetParam().exit_on_error);

  runner.Script("util.c", {});
  auto again = App();
  again->cFlagsC = "-O2";
  EXPECT_EQ(Build(*again), (Titles{"util.c", "main"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedStep,
    ::testing::Values(FailureCase{"ErrorStopsTheBuild", true, {"util.c:1: error: x", 1}},
                      FailureCase{"ExitStatusOnly", false, {"", 1}},
                      FailureCase{"ErrorWordWithSuccess", true, {"util.c:1: error: x", 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// A compile that fails leaves no object, whether its tool wrote one, left
// the old one in place or never started, and whether the build stops or
// goes on to link: the link must not take an old object for this build's.
struct LeftBehindCase {
  const char* name;
  bool exit_on_error;
  ScriptedTool tool;
  bool links;  // the build goes on to the link
};
void PrintTo(const LeftBehindCase& c, std::ostream* os) { *os << c.name; }

class AFailedCompile : public MakeModeTest, public ::testing::WithParamInterface<LeftBehindCase> {};

TEST_P(AFailedCompile, LeavesNoObject) {
  ASSERT_EQ(Build(), kEverything);
  ASSERT_TRUE(os::FileExists("util.o"));
  Touch("util.c");
  auto failing = App();
  failing->lExitOnErr = GetParam().exit_on_error;
  runner.Script("util.c", GetParam().tool);
  const Titles ran = Build(*failing);
  EXPECT_FALSE(os::FileExists("util.o")) << "the failed step's target survived it";
  EXPECT_EQ(std::find(ran.begin(), ran.end(), "main") != ran.end(), GetParam().links);
  EXPECT_TRUE(os::FileExists("main.o")) << "what succeeded stays";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AFailedCompile,
    ::testing::Values(
        LeftBehindCase{"GoesOnOldObjectLeft", false, {"util.c:1: error: x", 1, true, false}, true},
        LeftBehindCase{"GoesOnObjectWritten", false, {"", 1, true, true}, true},
        LeftBehindCase{"GoesOnNotStarted", false, {"", 0, false, false}, false},
        LeftBehindCase{"StopsOldObjectLeft", true, {"util.c:1: error: x", 1, true, false}, false},
        LeftBehindCase{"StopsErrorWordWithSuccess", true, {"util.c:1: error: x", 0, true, true},
                       false}),
    [](const auto& info) { return std::string(info.param.name); });

// A build without make mode deletes what it made, and the object of a step
// that failed goes with the failure; the next make-mode build must not take
// an object for the one its log knows.
TEST_F(MakeModeTest, AFailedBuildWithoutMakeModeLeavesItsTargetOutOfDate) {
  ASSERT_EQ(Build(), kEverything);
  const std::string log = ReadWholeFile(kCommandLogName);
  auto plain = App();
  plain->lMake = false;
  plain->lExitOnErr = true;
  runner.Script("util.c", {"util.c:1: error: x", 1});
  Build(*plain);
  ASSERT_FALSE(os::FileExists("util.o")) << "the failed step's target goes";
  EXPECT_EQ(ReadWholeFile(kCommandLogName), log + CommandLog::ForgetLine("main.c") +
                                                CommandLog::ForgetLine("main.o") +
                                                CommandLog::ForgetLine("util.o"))
      << "the entries of what ran are taken away; nothing else is written";
  runner.Script("util.c", {});
  EXPECT_EQ(Build(), (Titles{"main.prg", "main.c", "util.c", "main"}))
      << "main.c and main.o were deleted";
}

// A -jobs build decides through the same shared functions.
TEST_F(MakeModeTest, TheParallelRunnerRebuildsForTheSameReasons) {
  ScriptedTools tools;
  std::vector<std::string> ran;
  std::mutex ran_mutex;
  RealCommandRunner parallel({4, 4}, [&](const Step& step) {
    std::lock_guard<std::mutex> lock(ran_mutex);
    ran.push_back(step.title);
    return tools.Run(step);
  });
  ctx.lPauses = false;
  auto build = [&](std::unique_ptr<WdProject> project) {
    ran.clear();
    BuildOptions options;
    options.jobs = 4;
    BuildProject(ctx, *project, parallel, false, options);
    std::sort(ran.begin(), ran.end());
    return ran;
  };
  EXPECT_EQ(build(App()), (Titles{"main", "main.c", "main.prg", "util.c"}));
  EXPECT_EQ(build(App()), (Titles{"main"}));
  Touch("include/types.h");
  EXPECT_EQ(build(App()), (Titles{"main", "util.c"}));
  auto flagged = App();
  flagged->cFlagsPrg += " -dX";
  EXPECT_EQ(build(std::move(flagged)), (Titles{"main", "main.c", "main.prg"}));
}

// A build cut off while a tool runs leaves no log entry on the disk for the
// target that tool was writing.
TEST_F(MakeModeTest, ARunCutOffLeavesItsTargetOutOfDate) {
  ASSERT_EQ(Build(), kEverything);
  std::string log_while_running;
  runner.while_running = [&](const Step& step) {
    if (step.title == "util.c") log_while_running = ReadWholeFile(kCommandLogName);
  };
  auto changed = App();
  changed->cFlagsC = "-O2";
  Build(*changed);
  CommandLog log;
  log.Parse(log_while_running);
  EXPECT_EQ(log.Find("util.o"), nullptr) << log_while_running;
  ASSERT_NE(log.Find("main.c"), nullptr) << "what did not run keeps its entry";

  // As if the build had ended there: the object is newer than its source.
  tmp.Write(kCommandLogName, log_while_running);
  os::WriteFile("util.o", "half written");
  runner.while_running = nullptr;
  auto again = App();
  again->cFlagsC = "-O2";
  EXPECT_EQ(Build(*again), (Titles{"util.c", "main"}))
      << "main.o, made before the cut, kept its entry";
}

// A tool that says it succeeded without writing its target leaves the old
// target, which the new command did not make.
TEST_F(MakeModeTest, ATargetTheToolDidNotWriteIsNotLogged) {
  ASSERT_EQ(Build(), kEverything);
  runner.Script("util.c", {"", 0, true, false});
  auto changed = App();
  changed->cFlagsC = "-O2";
  Build(*changed);
  runner.Script("util.c", {});
  auto again = App();
  again->cFlagsC = "-O2";
  EXPECT_EQ(Build(*again), (Titles{"util.c", "main"}));
}

// ... and the step has failed: the build stops there, saying which target
// was not written, as a launcher that compiled nothing and exited 0 would.
TEST_F(MakeModeTest, AToolThatWroteNoTargetFailsItsStep) {
  ASSERT_EQ(Build(), kEverything);
  runner.Script("util.c", {"", 0, true, false});
  Touch("util.c");
  console.text.clear();
  runner.titles.clear();
  const Outcome outcome = BuildProject(ctx, *App(), runner, false);
  EXPECT_EQ(outcome, Outcome::kToolFailed);
  EXPECT_EQ(runner.titles, Titles{"util.c"});
  EXPECT_NE(console.text.find("\nError: util.o was not written\n"), std::string::npos)
      << console.text;
}

// Harbour searches the INCLUDE variable's directories after its -i ones:
// another directory there, with an older header of the same name, is
// another build.
TEST_F(MakeModeTest, AnotherIncludeDirectoryIsAnotherHeader) {
  WriteOld("one/cfg.ch", "#define WHERE \"one\"\n");
  WriteOld("two/cfg.ch", "#define WHERE \"two\"\n");
  SetTime("two/cfg.ch", std::chrono::hours(-5));
  WriteOld("main.prg", "#include \"cfg.ch\"\nPROCEDURE Main()\nRETURN\n");
  env.Set("INCLUDE", "one");
  ASSERT_EQ(Build(), kEverything);
  ASSERT_EQ(Build(), Titles{"main"});
  env.Set("INCLUDE", "two");
  // The C compiler of some families reads INCLUDE too.
  EXPECT_EQ(Build(), kEverything);
  EXPECT_EQ(Build(), Titles{"main"});
}

// A header beside the source hides the one of the same name in a -i
// directory; once it is deleted, the other one is read.
TEST_F(MakeModeTest, AHeaderNoLongerHiddenIsAnotherHeader) {
  WriteOld("defs.ch", "#define VERSION \"beside\"\n");
  ASSERT_EQ(Build(), kEverything);
  os::RemoveFile("defs.ch");
  EXPECT_EQ(Build(), (Titles{"main.prg", "main.c", "main"}));
  EXPECT_EQ(Build(), Titles{"main"});
}

// A name only the preprocessor can tell, in the source or in a header:
// the step runs every time.
TEST_F(MakeModeTest, AnIncludeWhoseNameIsAMacroRunsItsStepEveryTime) {
  WriteOld("util.c", "#define CFG_H \"util.h\"\n#include CFG_H\n");
  WriteOld("two.c", "#include \"two.h\"\n");
  WriteOld("two.h", "#include TYPES_H\n");
  auto app = [this] { return App({"util.c", "two.c"}); };
  ASSERT_EQ(Build(*app()), (Titles{"util.c", "two.c", "util"}));
  EXPECT_EQ(Build(*app()), (Titles{"util.c", "two.c", "util"}));
  WriteOld("util.c", "#include \"util.h\"\n");
  WriteOld("two.h", "#include <types.h>\n");
  EXPECT_EQ(Build(*app()), (Titles{"util.c", "two.c", "util"}));
  EXPECT_EQ(Build(*app()), Titles{"util"}) << "with literal names, as any other source";
}

// A tool whose clock is ahead (a file server, a tree from another machine)
// leaves targets newer than any edit made here: the edit still counts.
TEST_F(MakeModeTest, TargetsFromTheFutureDoNotHideAnEdit) {
  runner.after_running = [this](const Step& step) {
    for (const std::string& output : step.outputs) SetTime(output, std::chrono::hours(5));
  };
  ASSERT_EQ(Build(), kEverything);
  ASSERT_EQ(Build(), Titles{"main"});
  Write("util.c", "int edited;\n");
  EXPECT_EQ(Build(), (Titles{"util.c", "main"}));
}

// The variables of the compiler's environment reach every tool: another
// value is another build, though every command reads the same. So is the
// value of a search-path variable the tools read.
TEST_F(MakeModeTest, AnotherEnvironmentRebuildsEverything) {
  comp.aEnv = {{"CPATH", "one"}};
  ASSERT_EQ(Build(), kEverything);
  ASSERT_EQ(Build(), Titles{"main"});
  EXPECT_EQ(os::GetEnv("CPATH"), "") << "put back after the build";
  comp.aEnv = {{"CPATH", "two"}};
  EXPECT_EQ(Build(), kEverything);
  env.Set("C_INCLUDE_PATH", "mine");
  EXPECT_EQ(Build(), kEverything);
  EXPECT_EQ(Build(), Titles{"main"});
}

// A library sub-project whose compile fails leaves no library from an
// earlier build for its parent to link, in this run or the next.
TEST_F(MakeModeTest, AFailedLibrarySubProjectLeavesNoOldLibrary) {
  comp.cBinLib = "lib{l}.a";
  comp.cCmdLinkLib = "ar {out}{objs}";
  WriteOld("lib/l.c", "int l;\n");
  auto app = [this] {
    auto project = App();
    auto sub = Project(comp, {"lib/l.c"});
    sub->lLib = true;
    sub->lMake = true;
    sub->lGuiLib = false;
    sub->cOutName = "l";
    project->aProjects.push_back(std::move(sub));
    return project;
  };
  ASSERT_EQ(Build(*app()), (Titles{"l.c", "libl.a", "main.prg", "main.c", "util.c", "main"}));
  ASSERT_TRUE(os::FileExists("libl.a"));
  Write("lib/l.c", "int l(;\n");
  runner.Script("l.c", {"lib/l.c:1: error: expected ')'", 1});
  EXPECT_EQ(Build(*app()), (Titles{"l.c", "main"}));
  EXPECT_TRUE(failed());
  EXPECT_FALSE(os::FileExists("libl.a"));
  EXPECT_EQ(Build(*app()), (Titles{"l.c", "main"})) << "the failed step runs again";
  EXPECT_FALSE(os::FileExists("libl.a"));
}

// A library sub-project that fails before any of its tools runs (an entry
// of an unknown extension: util.c renamed util.cc) leaves no library from
// an earlier build either, with one job or several: the parent's link does
// not find it.
TEST_F(MakeModeTest, ALibrarySubProjectThatFailsItsCheckLeavesNoOldLibrary) {
  comp.cBinLib = "lib{l}.a";
  comp.cCmdLinkLib = "ar {out}{objs}";
  WriteOld("lib/l.cc", "int l;\n");
  for (const int jobs : {1, 4}) {
    Write("libl.a", "the library of an earlier build");
    auto project = App();
    auto sub = Project(comp, {"lib/l.cc"});
    sub->lLib = true;
    sub->lGuiLib = false;
    sub->cOutName = "l";
    project->aProjects.push_back(std::move(sub));
    bool library_at_link = true;
    ScriptedTools tools;
    RealCommandRunner several({jobs, jobs}, [&](const Step& step) {
      if (step.title == "main") library_at_link = os::FileExists("libl.a");
      return tools.Run(step);
    });
    BuildOptions options;
    options.jobs = jobs;
    EXPECT_EQ(BuildProject(ctx, *project, several, false, options), Outcome::kCheckFailed)
        << jobs;
    EXPECT_FALSE(library_at_link) << jobs;
    EXPECT_FALSE(os::FileExists("libl.a")) << jobs;
    EXPECT_NE(console.text.find("\nl.cc\nWrong source file extention"), std::string::npos)
        << console.text;
  }
}

// A library the librarian wrote but rejected (exit status 1) is no output
// of this build either: the parent must not link it.
TEST_F(MakeModeTest, ALibraryTheLibrarianRejectedIsRemoved) {
  comp.cBinLib = "lib{l}.a";
  comp.cCmdLinkLib = "ar {out}{objs}";
  WriteOld("lib/l.c", "int l;\n");
  auto project = App();
  auto sub = Project(comp, {"lib/l.c"});
  sub->lLib = true;
  sub->lGuiLib = false;
  sub->cOutName = "l";
  project->aProjects.push_back(std::move(sub));
  runner.Script("libl.a", {"ar: failed", 1});
  EXPECT_EQ(Build(*project), (Titles{"l.c", "libl.a", "main.prg", "main.c", "util.c", "main"}));
  EXPECT_TRUE(failed());
  EXPECT_NE(console.text.find("=== Error. Can't create ./libl.a ==="), std::string::npos) << console.text;
  EXPECT_EQ(console.text.find("Error..."), std::string::npos);
  EXPECT_FALSE(os::FileExists("libl.a"));
}

// Each step's entry is in the log on the disk as soon as the step has
// succeeded, so a build cut off later keeps what it finished.
TEST_F(MakeModeTest, EachEntryIsWrittenAsItsStepSucceeds) {
  std::string log_before_link;
  runner.while_running = [&](const Step& step) {
    if (step.title == "main") log_before_link = ReadWholeFile(kCommandLogName);
  };
  ASSERT_EQ(Build(), kEverything);
  CommandLog log;
  ASSERT_TRUE(log.Parse(log_before_link));
  for (const char* target : {"main.c", "main.o", "util.o"}) {
    EXPECT_NE(log.Find(target), nullptr) << target << " in\n" << log_before_link;
  }
  // As if the build had been killed there.
  tmp.Write(kCommandLogName, log_before_link);
  runner.while_running = nullptr;
  EXPECT_EQ(Build(), Titles{"main"});
}

// The lines appended build after build are dropped once they far outnumber
// the live entries, and not before: until then each build only appends to
// the log, which stays the same file.
TEST_F(MakeModeTest, TheLogIsCompactedOnceItHasGrownWellPastItsEntries) {
  ASSERT_EQ(Build(), kEverything);
  // Each round compiles main.c and util.c again: each step forgets its old
  // entry and logs its new one.
  constexpr std::size_t kLinesPerRound = 4;
  constexpr std::size_t kLinesBeforeCompaction = 100;
  auto lines_of = [](const std::string& text) {
    CommandLog log;
    EXPECT_TRUE(log.Parse(text)) << text;
    return log.lines_read();
  };
  std::size_t longest = 0;
  int compactions = 0;
  for (int i = 0; i < 40; ++i) {
    auto project = App();
    project->cFlagsC = "-DROUND=" + std::to_string(i % 2);
    const std::string before = ReadWholeFile(kCommandLogName);
    const std::optional<FileIdentity> file_before = IdentityOf(tmp.Path(kCommandLogName));
    ASSERT_TRUE(file_before) << i;
    ASSERT_EQ(Build(*project), (Titles{"main.c", "util.c", "main"})) << i;
    const std::string after = ReadWholeFile(kCommandLogName);
    longest = std::max(longest, after.size());
    if (lines_of(before) + kLinesPerRound <= kLinesBeforeCompaction) {
      EXPECT_EQ(after.substr(0, before.size()), before)
          << "round " << i << ": a log of " << lines_of(before) + kLinesPerRound
          << " lines was rewritten instead of appended to";
      EXPECT_EQ(lines_of(after), lines_of(before) + kLinesPerRound) << i;
      EXPECT_EQ(IdentityOf(tmp.Path(kCommandLogName)), file_before)
          << "round " << i << ": the log is another file";
    } else {
      EXPECT_EQ(lines_of(after), 3u) << "round " << i << ": not compacted\n" << after;
      ++compactions;
    }
  }
  EXPECT_GE(compactions, 1);
  CommandLog log;
  ASSERT_TRUE(log.Parse(ReadWholeFile(kCommandLogName)));
  EXPECT_EQ(log.size(), 3u);
  EXPECT_LE(log.lines_read(), 101u);
  EXPECT_LT(longest, 40u * 4 * ReadWholeFile(kCommandLogName).size() / 10)
      << "never the forty builds' lines at once";
}

// A log that is a symbolic link is not written through: the link is
// replaced, its target left as it was.
TEST_F(MakeModeTest, ALogThatIsASymbolicLinkIsNotWrittenThrough) {
  Write("elsewhere", "the user's file\n");
  std::error_code error;
  fs::create_symlink("elsewhere", tmp.Path(kCommandLogName), error);
  if (error) GTEST_SKIP() << "no symbolic links here";
  EXPECT_EQ(Build(), kEverything);
  EXPECT_EQ(ReadWholeFile("elsewhere"), "the user's file\n");
  EXPECT_FALSE(fs::is_symlink(tmp.Path(kCommandLogName)));
  EXPECT_EQ(Build(), Titles{"main"});
}

// A second run in the same object directory waits for the first to end
// its project, says so once, and then reads what the first one logged.
TEST_F(MakeModeTest, ASecondRunWaitsForTheFirstAndReadsItsLog) {
  ASSERT_EQ(Build(), kEverything);
  Step step;
  // Another command than the build's: the first run must make util.o again.
  step.command = "cc -c -Ihb/include -Iinclude -DAGAIN -outil.o util.c";
  step.inputs = {"util.c"};
  step.outputs = {"util.o"};
  step.skip_when_current = true;
  step.logged = true;
  step.includes = IncludeSyntax::kC;
  const std::string env_text = kNoCompilerVariables;
  RealDisk disk;
  Freshness::Options options;
  options.harbour_include = "hb/include";
  Freshness first(disk, options);
  first.SetEnvironment(env_text);
  // The first run holds the directory from here on, and its step runs.
  ASSERT_FALSE(first.Check(step).current);

  std::mutex mutex;
  std::condition_variable told;
  std::vector<std::string> notices;
  std::optional<bool> second_current;
  std::thread second_run([&] {
    Freshness second(disk, options);
    second.SetEnvironment(env_text);
    second.SetNotice([&](std::string_view text) {
      std::lock_guard<std::mutex> lock(mutex);
      notices.emplace_back(text);
      told.notify_one();
    });
    Step second_step = step;
    const bool current = second.Check(second_step).current;
    second.Save();
    std::lock_guard<std::mutex> lock(mutex);
    second_current = current;
    told.notify_one();
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    // A second run that does not wait ends the wait too, and fails here.
    told.wait(lock, [&] { return !notices.empty() || second_current.has_value(); });
    EXPECT_FALSE(second_current.has_value()) << "the second run waits";
  }
  os::WriteFile("util.o", "made by the first run");
  StepResult made;
  made.started = true;
  EXPECT_TRUE(first.Record(step, made, true));
  first.Save();
  second_run.join();
  EXPECT_EQ(notices, std::vector<std::string>{"Waiting for the other build in . to end..."});
  EXPECT_EQ(second_current, true) << "the entry the first run wrote while the second waited";
}
}  // namespace
}  // namespace tolvex::testing
