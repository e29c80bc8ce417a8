// tolvexc's command line as a user sees it: the usage text, response files
// and every message that stops a run.
#include <gtest/gtest.h>

#include "blackbox/expected_output.h"
#include "support/sandbox.h"

namespace tolvex::testing {
namespace {

// A sandbox whose program directory already holds a complete tolvex.ini,
// so that a run only announces it.
class CommandLineTest : public ::testing::Test {
 protected:
  CommandLineTest() { box.Run({}); }

  std::string Loaded() const { return ReadOptions(box.ProgramDir() + "tolvex.ini"); }

  Sandbox box;
};

TEST_F(CommandLineTest, WithoutFilesPrintsTheUsageText) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"-q"}, {"-clean"}, {"-gui=", "-mt", "-{win}"}, {"nomatch*.prg"}}) {
    RunResult run = box.Run(args);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, Loaded() + UsageText());
  }
}

TEST_F(CommandLineTest, EveryWrongLineStopsTheRunWithStatusOne) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {{"-iname=x.ini"}, WrongOption("iname=x.ini")},
      {{"@missing.rsp", "-Q"}, Message("File doesn't exist", "missing.rsp")},
      {{"-msvc", "a.prg"}, Loaded() + WrongOption("msvc compiler is missing in tolvex.ini")},
      {{"-Q"}, Loaded() + WrongOption("Q")},
      {{"-pf-DX=1"}, Loaded() + WrongOption("pf-DX=1")},
      {{"-sp=src", "a.prg"}, Loaded() + WrongOption("sp=src")},
      {{"main"}, Loaded() + WrongOption("main")},
      {{"-spsrc", "main"}, Loaded() + WrongOption("src" + kSep + "main")},
  };
  for (const auto& c : cases) {
    RunResult run = box.Run(c.args);
    EXPECT_EQ(run.exit_code, 1) << c.args.front();
    EXPECT_EQ(run.output, c.want);
  }
}

// An argument from TOLVEX_OPTIONS that stops the run says where it came
// from, in every pass; the command line's own keep their bytes beside it.
TEST_F(CommandLineTest, AWrongArgumentFromTolvexOptionsSaysSo) {
  box.Write("env.rsp", "-Q\n");
  box.Write("cli.rsp", "-Q\n");
  const std::string env = " (from TOLVEX_OPTIONS)";
  struct Case {
    std::string options;
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {"-Q", {"a.prg"}, Loaded() + Message("Wrong command line option" + env, "Q")},
      {"-iname=x.ini", {}, Message("Wrong command line option" + env, "iname=x.ini")},
      {"@missing.rsp", {}, Message("File doesn't exist" + env, "missing.rsp")},
      {"@env.rsp", {"a.prg"}, Loaded() + Message("Wrong command line option" + env, "Q")},
      {"-q main", {}, Loaded() + Message("Wrong command line option" + env, "main")},
      {"-msvc", {}, Loaded() + Message("Wrong command line option" + env,
                                       "msvc compiler is missing in tolvex.ini")},
      // The command line's own wrong words, after good ones from the variable.
      {"-q", {"-Q"}, Loaded() + WrongOption("Q")},
      {"-q", {"@cli.rsp"}, Loaded() + WrongOption("Q")},
      {"@env.rsp", {"@cli.rsp"}, Loaded() + Message("Wrong command line option" + env, "Q")},
      {"-q", {"main"}, Loaded() + WrongOption("main")},
  };
  for (const auto& c : cases) {
    RunResult run = box.Run(c.args, {{"TOLVEX_OPTIONS", c.options}});
    EXPECT_EQ(run.exit_code, 1) << c.options;
    EXPECT_EQ(run.output, c.want) << c.options;
  }
}

// The options Tolvex adds below the usage text, as --help shows them.
std::string HelpText() {
  return UsageText() + Lines(
      "\n"
      "\nOptions Tolvex adds:"
      "\n -jobs, -jobs=<n>  run up to n tools at once (without n, one per core)"
      "\n -inc              make mode: build only what changed since the last build"
      "\n -compdb           write compile_commands.json and build nothing"
      "\n -launcher=<cmd>   start every C compile through cmd (ccache, distcc)"
      "\n -explain          make mode: say why each step that runs runs"
      "\n --help, -h, -?    this text"
      "\n --version         the version of tolvexc"
      "\nTOLVEX_OPTIONS     options every run takes before its own\n");
}

// --help and --version answer at once, wherever they stand among the
// command line's arguments: nothing is read, built or written.
TEST(CommandLine, HelpAndVersionAnswerAndExitZero) {
  Sandbox box;
  box.Write("a.prg", "");
  struct Case {
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {{"--help"}, HelpText()},
      {{"-h"}, HelpText()},
      {{"-?"}, HelpText()},
      {{"a.prg", "-Q", "-h"}, HelpText()},
      {{"@none", "--help"}, HelpText()},
      {{"--version"}, Lines("tolvexc " TOLVEX_TEST_VERSION "\n")},
      {{"a.prg", "--version", "--help"}, Lines("tolvexc " TOLVEX_TEST_VERSION "\n")},
  };
  for (const auto& c : cases) {
    RunResult run = box.Run(c.args);
    EXPECT_EQ(run.exit_code, 0) << c.args.back();
    EXPECT_EQ(run.output, c.want) << c.args.back();
  }
  EXPECT_FALSE(box.Exists("prog/tolvex.ini"));
  EXPECT_FALSE(box.Exists("a.c"));
}

// From TOLVEX_OPTIONS they are the unknown options they always were, so
// that a variable set for every run cannot turn every build into help.
TEST(CommandLine, HelpFromTolvexOptionsIsAWrongOption) {
  Sandbox box;
  RunResult run = box.Run({}, {{"TOLVEX_OPTIONS", "-h"}});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find(Message("Wrong command line option (from TOLVEX_OPTIONS)", "h")),
            std::string::npos)
      << run.output;
}

#ifndef _WIN32
// On a terminal the last line is ended at exit, where it was left open, so
// that the prompt starts a line of its own; through a pipe (every other
// test) the bytes stay exactly as they are.
TEST_F(CommandLineTest, OnATerminalTheLastLineIsEnded) {
  StartOptions terminal;
  terminal.terminal = true;
  struct Case {
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {{"-Q"}, Loaded() + WrongOption("Q") + "\n"},
      {{}, Loaded() + UsageText() + "\n"},
      {{"--version"}, "tolvexc " TOLVEX_TEST_VERSION "\n"},
      {{"-h"}, HelpText()},
  };
  for (const auto& c : cases) {
    RunResult run = box.Run(c.args, {}, "", terminal);
    EXPECT_EQ(run.output, c.want);
  }
  EXPECT_EQ(box.Run({"-Q"}).output, Loaded() + WrongOption("Q"));
}
#endif

TEST(CommandLine, FirstPassErrorsComeBeforeTheConfigurationIsRead) {
  Sandbox box;
  EXPECT_EQ(box.Run({"-ix=1"}).output, WrongOption("ix=1"));
  EXPECT_EQ(box.Run({"@none"}).output, Message("File doesn't exist", "none"));
  EXPECT_FALSE(box.Exists("prog/tolvex.ini"));
}

TEST_F(CommandLineTest, ResponseFilesGiveArgumentsAndNameFurtherOnes) {
  box.Write("outer.rsp", "-q @inner.rsp\n");
  box.Write("inner.rsp", "-ini=chosen.ini\n-Q\n");
  RunResult run = box.Run({"@outer.rsp"});
  const std::string chosen = box.ProgramDir() + "chosen.ini";
  EXPECT_EQ(run.output, UpdateOptions(chosen) + WrongOption("Q"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(box.Exists("prog/chosen.ini"));
}

TEST_F(CommandLineTest, AnEmptyLineEndsAResponseFile) {
  box.Write("args.rsp", "-q\n\n-Q\n");
  RunResult run = box.Run({"@args.rsp"});
  EXPECT_EQ(run.output, Loaded() + UsageText());
  box.Write("prog/found.rsp", "-cf\"-O2 -g\" -Q\n");
  EXPECT_EQ(box.Run({"@found.rsp"}).output, Loaded() + WrongOption("Q"));
}

TEST_F(CommandLineTest, AResponseFileThatNamesItselfIsRefused) {
  box.Write("loop.rsp", "-q @loop.rsp");
  RunResult run = box.Run({"@loop.rsp"});
  EXPECT_EQ(run.output, Message("Too many response files", "loop.rsp"));
  EXPECT_EQ(run.exit_code, 1);
}

TEST_F(CommandLineTest, OpenWithOnlyAProjectFileBuildsNothing) {
  box.Write("p.wdprj", "a.prg\n");
  RunResult run = box.Run({"-Open", "p"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, Loaded());
}

TEST_F(CommandLineTest, WithoutAProjectFileTheFilesMakeTheProject) {
  RunResult run = box.Run({"x.prg"});
  EXPECT_EQ(run.output, Loaded() + Message("Error", "C compiler not found"));
  EXPECT_EQ(run.exit_code, 1);
}

// A project file whose only line is an unknown option: Open reports it, so
// its message shows which file was opened.
class ProjectChoiceTest : public CommandLineTest {
 protected:
  ProjectChoiceTest() {
    for (const char* tool : kFoundTools) box.Write("bin/" + std::string(tool), "");
    box.Run({});  // records the compilers
  }
  void WriteProject(const std::string& name) const { box.Write(name, "bogus_" + name + "=1\n"); }
  std::string OpenedMessage(const std::vector<std::string>& args) const {
    RunResult run = box.Run(args);
    EXPECT_EQ(run.exit_code, 1);
    std::size_t at = run.output.rfind(kLineEnd + "Wrong option" + kLineEnd);
    return at == std::string::npos ? run.output : run.output.substr(at);
  }
};

TEST_F(ProjectChoiceTest, OpensTheFirstProjectFileNamed) {
  WriteProject("a.wdprj");
  WriteProject("B.WDPRJ");
  box.Write("main.prg", "");
  WriteProject("main.wdprj");
  EXPECT_EQ(OpenedMessage({"x.prg", "B.WDPRJ", "a.wdprj"}),
            Message("Wrong option", "bogus_B.WDPRJ=1"));
  EXPECT_EQ(OpenedMessage({"main"}), Message("Wrong option", "bogus_main.wdprj=1"));
  EXPECT_EQ(OpenedMessage({"-Open", "a.wdprj", "x.prg"}),
            Message("Wrong option", "bogus_a.wdprj=1"));
}

TEST_F(ProjectChoiceTest, OpensTheDefaultProjectFileBesideTheFirstFile) {
  WriteProject(".wdprj");
  box.MakeDir("src");
  box.Write("src/.wdprj", "bogus_src=1\n");
  EXPECT_EQ(OpenedMessage({"x.prg"}), Message("Wrong option", "bogus_.wdprj=1"));
  EXPECT_EQ(OpenedMessage({"-spsrc", "x.prg"}), Message("Wrong option", "bogus_src=1"));
}

}  // namespace
}  // namespace tolvex::testing
