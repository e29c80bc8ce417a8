// A link or library command longer than the system starts passes its
// objects through a response file in the form the family's tool reads.
#include "engine/response_file.h"

#include <csignal>

#include "build_fixture.h"
#include "engine/build.h"
#include "engine/command_runner.h"
#include "os/os.h"
#include "recording_runner.h"

namespace tolvex::testing {
namespace {

// Keeps the response file that a command names as it was when the tool ran.
class ResponseRecordingRunner : public RecordingRunner {
 public:
  std::string response_text;

 protected:
  StepResult Execute(const Step& step) override {
    std::size_t at = step.command.find(" @");
    if (at != std::string::npos) {
      std::size_t end = step.command.find_first_of(" ,", at + 2);
      response_text = ReadWholeFile(step.command.substr(at + 2, end - at - 2));
    }
    return RecordingRunner::Execute(step);
  }
};

// The longest command these builds start: small, so that a link of a few
// dozen objects is too long for it.
constexpr std::size_t kCommandLimit = 4000;

BuildOptions SmallLimit(int jobs = 1) {
  BuildOptions options;
  options.jobs = jobs;
  options.command_line_limit = kCommandLimit;
  return options;
}

// Enough ready objects with long names that the link command is longer
// than the limit.
std::vector<std::string> ManyObjects(const std::string& ext) {
  const std::size_t length = 200;
  const std::size_t count = kCommandLimit / length + 20;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    std::string number = std::to_string(i);
    names.push_back(std::string(length - number.size() - ext.size(), 'o') + number + ext);
  }
  return names;
}

struct ResponseCase {
  std::string compiler;
  bool library;
  std::string command_start;  // the command up to the response file
  std::string file;           // its name
  std::string first_lines;    // its first two lines, with "N" for a long name
};

class LongLinkTest : public BuildTest, public ::testing::WithParamInterface<ResponseCase> {};

TEST_P(LongLinkTest, ObjectsGoThroughAResponseFile) {
  const ResponseCase& c = GetParam();
  HCompiler& comp = Compiler(c.compiler);
  std::vector<std::string> objects = ManyObjects(comp.cObjExt);
  objects[1] = "my dir\\b" + comp.cObjExt;
  auto project = Project(comp, objects);
  project->lGuiLib = false;
  project->lLib = c.library;
  project->cOutName = "main";
  ResponseRecordingRunner runner;
  BuildProject(ctx, *project, runner, false, SmallLimit());
  ASSERT_EQ(runner.commands.size(), 1u) << console.text;
  const std::string& command = runner.commands.front();
  EXPECT_EQ(command.substr(0, c.command_start.size() + c.file.size()), c.command_start + c.file);
  EXPECT_NE(console.text.find("> " + command), std::string::npos) << "the command shown is run";
  std::string text = runner.response_text;
  const std::string long_name = objects.front();
  text.replace(text.find(long_name), long_name.size(), "N");
  EXPECT_EQ(text.substr(0, c.first_lines.size()), c.first_lines);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(objects.size()));
  EXPECT_FALSE(os::FileExists(c.file)) << "erased with the intermediate files";
  EXPECT_FALSE(failed()) << console.text;
}

INSTANTIATE_TEST_SUITE_P(
    Families, LongLinkTest,
    ::testing::Values(
        ResponseCase{"mingw", false, "mingw\\bin\\gcc -Wall -omain.exe  @", "main_objs.rsp",
                     "N\r\nmy\\ dir\\\\b.o\r\n"},
        ResponseCase{"mingw", true, "mingw\\bin\\ar rc  libmain.a  @", "libmain_objs.rsp",
                     "N\r\nmy\\ dir\\\\b.o\r\n"},
        ResponseCase{"msvc", false, "link  /LIBPATH:hb\\lib\\msvc /LIBPATH:.   @", "main_objs.rsp",
                     "N\r\n\"my dir\\b.obj\"\r\n"},
        ResponseCase{"bcc", false, "bcc\\bin\\ilink32 -Lhb\\lib\\bcc -L.  -Gn -ap c0x32.obj  @",
                     "main_objs.rsp", "N +\r\n\"my dir\\b.obj\" +\r\n"},
        ResponseCase{"bcc", true, "bcc\\bin\\tlib  main.lib  @", "main_objs.rsp",
                     "+N &\r\n+\"my dir\\b.obj\" &\r\n"}),
    [](const auto& info) {
      return info.param.compiler + (info.param.library ? "Library" : "Program");
    });

// The builder writes the response file before the link and erases it at
// the project's end, through the disk it is given, after the old output.
TEST_F(BuildTest, TheResponseFileGoesThroughTheDisk) {
  HCompiler& comp = Compiler("mingw");
  auto project = Project(comp, ManyObjects(comp.cObjExt));
  project->lGuiLib = false;
  project->cOutName = "main";
  RecordingRunner runner;
  BuildProject(ctx, *project, runner, false, SmallLimit());
  EXPECT_EQ(disk.writes, (std::vector<std::string>{"main_objs.rsp"}));
  EXPECT_EQ(disk.removals, (std::vector<std::string>{"main.exe", "main_objs.rsp"}));
  EXPECT_FALSE(failed()) << console.text.substr(0, 400);
}

// A -jobs build runs the same long form as the serial build.
TEST_F(BuildTest, ParallelLinkTooLongForTheSystemGoesThroughTheResponseFile) {
  HCompiler& comp = Compiler("mingw");
  auto project = Project(comp, ManyObjects(comp.cObjExt));
  project->lGuiLib = false;
  project->cOutName = "main";
  std::string run_command;
  bool response_file_there = false;
  RealCommandRunner runner({4, 4}, [&](const Step& step) {
    run_command = step.command;
    response_file_there = os::FileExists("main_objs.rsp");
    os::WriteFile("main.exe", "made");
    return StepResult{true, OutputBuffer(""), 0, ""};
  });
  ctx.lPauses = false;
  BuildProject(ctx, *project, runner, false, SmallLimit(4));
  EXPECT_TRUE(StartsWith(run_command, "mingw\\bin\\gcc -Wall -omain.exe  @main_objs.rsp"))
      << run_command.substr(0, 80);
  EXPECT_TRUE(response_file_there);
  EXPECT_FALSE(os::FileExists("main_objs.rsp")) << "erased with the intermediate files";
  EXPECT_FALSE(failed()) << console.text.substr(0, 400);
}

#ifndef _WIN32
// A tool that is interrupted (Ctrl-C) while it writes its output.
StepResult InterruptedTool(const Step& step) {
  std::raise(SIGINT);
  for (const std::string& output : step.outputs) os::WriteFile(output, "half written");
  return StepResult{true, OutputBuffer(""), 0, ""};
}

class InterruptedRunner : public RecordingRunner {
 protected:
  StepResult Execute(const Step& step) override { return InterruptedTool(step); }
};

// Ctrl-C during a link through a response file, serial or -jobs: the
// build ends interrupted, the program dies by the signal as MAIN ends it,
// and neither the response file nor the half-written output stays.
TEST_F(BuildTest, AnInterruptedLinkLeavesNeitherResponseFileNorOutput) {
  for (const bool parallel : {false, true}) {
    HCompiler& comp = Compiler("mingw");
    auto project = Project(comp, ManyObjects(comp.cObjExt));
    project->lGuiLib = false;
    project->cOutName = "main";
    EXPECT_EXIT(
        {
          os::CatchInterrupts();
          InterruptedRunner serial;
          RealCommandRunner jobs({4, 4}, InterruptedTool);
          CommandRunner& runner = parallel ? static_cast<CommandRunner&>(jobs) : serial;
          if (BuildProject(ctx, *project, runner, false, SmallLimit(parallel ? 4 : 1)) ==
              Outcome::kInterrupted) {
            os::ExitInterrupted();
          }
          std::exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "")
        << (parallel ? "-jobs" : "serial");
    EXPECT_FALSE(os::FileExists("main_objs.rsp")) << (parallel ? "-jobs" : "serial");
    EXPECT_FALSE(os::FileExists("main.exe")) << (parallel ? "-jobs" : "serial");
  }
}
#endif

}  // namespace
}  // namespace tolvex::testing
