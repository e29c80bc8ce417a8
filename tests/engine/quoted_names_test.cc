// Names in commands: with blanks they are quoted for the command runner on
// both systems (programs and directories too), in a build script every name
// that holds more than a small safe set is quoted for its shell; names that
// need nothing stay byte for byte.
#include "build_fixture.h"
#include "engine/build.h"
#include "recording_runner.h"

namespace tolvex::testing {
namespace {

// Settings whose Harbour, GUI library and compiler all live in directories
// with blanks, and a mingw program made of sources in "src dir".
class QuotedNamesTest : public BuildTest {
 protected:
  explicit QuotedNamesTest(const Platform& platform = Platform::Windows())
      : BuildTest(platform) {
    Settings& s = ctx.settings;
    s.cHrbBinPath = P("hb dir/bin");
    s.cHrbIncPath = P("hb dir/include");
    s.cGuiIncPath = P("gui dir/include");
  }

  std::unique_ptr<WdProject> Program(HCompiler& comp) {
    comp.cPath = P("Program Files/mingw/bin");
    comp.cPathHrbLib = P("hb dir/lib");
    auto project = Project(comp, {P("src dir/hello.prg"), P("src dir/c funcs.c"), "plain.c"});
    project->lGuiLib = false;
    project->cObjPath = "obj dir";
    project->cOutName = "my app";
    project->cOutPath = "out dir";
    return project;
  }

  RecordingRunner runner;
};

TEST_F(QuotedNamesTest, WindowsNamesWithBlanksInDoubleQuotes) {
  auto project = Program(Compiler("mingw"));
  BuildProject(ctx, *project, runner, false);
  ASSERT_EQ(runner.commands.size(), 5u) << console.text;
  EXPECT_EQ(runner.commands[0],
            "\"hb dir\\bin\\harbour\" -n -q -w -i\"hb dir\\include\" "
            "-o\"obj dir\\mingw\\\\\" \"src dir\\hello.prg\"");
  EXPECT_EQ(runner.commands[1],
            "\"Program Files\\mingw\\bin\\gcc\" -c -Wall -I\"hb dir\\include\" -I. "
            "-o\"obj dir\\mingw\\hello.o\" \"obj dir\\mingw\\hello.c\"");
  EXPECT_EQ(runner.commands[2],
            "\"Program Files\\mingw\\bin\\gcc\" -c -Wall -I\"hb dir\\include\" -I. "
            "-o\"obj dir\\mingw\\c funcs.o\" \"src dir\\c funcs.c\"");
  EXPECT_EQ(runner.commands[3],
            "\"Program Files\\mingw\\bin\\gcc\" -c -Wall -I\"hb dir\\include\" -I. "
            "-o\"obj dir\\mingw\\plain.o\" plain.c");
  EXPECT_TRUE(StartsWith(runner.commands[4],
            "\"Program Files\\mingw\\bin\\gcc\" -Wall -o\"out dir\\my app.exe\"  "
            "\"obj dir\\mingw\\hello.o\" \"obj dir\\mingw\\c funcs.o\" \"obj dir\\mingw\\plain.o\"  "
            "-L\"hb dir\\lib\" -L. "))
            << runner.commands[4];
}

class UnixQuotedNamesTest : public QuotedNamesTest {
 protected:
  UnixQuotedNamesTest() : QuotedNamesTest(Platform::Unix()) {}
};

TEST_F(UnixQuotedNamesTest, UnixNamesWithBlanksInSingleQuotes) {
  auto project = Program(Compiler("gcc"));
  BuildProject(ctx, *project, runner, false);
  ASSERT_EQ(runner.commands.size(), 5u) << console.text;
  EXPECT_EQ(runner.commands[0],
            "'hb dir/bin/harbour' -n -q -w -i'hb dir/include' -o'obj dir/gcc/' "
            "'src dir/hello.prg'");
  EXPECT_EQ(runner.commands[2],
            "gcc -c -Wall -Wunused `pkg-config --cflags gtk+-2.0` -I'hb dir/include' -I. "
            "-o'obj dir/gcc/c funcs.o' 'src dir/c funcs.c'");
  EXPECT_TRUE(StartsWith(runner.commands[4],
            "gcc  'obj dir/gcc/hello.o' 'obj dir/gcc/c funcs.o' 'obj dir/gcc/plain.o' "
            "-o'out dir/my app' -L'hb dir/lib' -L. "))
            << runner.commands[4];
}

// The build script of a project whose sources a wildcard found: no name can
// end the command early, start another, or redirect it.
class HostileScriptNamesTest : public UnixBuildTest {
 protected:
  void SetUp() override { ctx.settings.lCreateScr = true; }
  // The script's commands, after its variable line.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines = Split(Script(), '\n');
    lines.erase(lines.begin());
    return lines;
  }
  const std::string kGcc = "gcc -c -Wall -Wunused `pkg-config --cflags gtk+-2.0` -I. -I. ";
};

TEST_F(HostileScriptNamesTest, EveryNameWithMoreThanSafeCharactersIsQuotedForTheShell) {
  HCompiler& comp = Compiler("gcc");
  auto project = Project(comp, {"b;touch${IFS}X;.c", "f$(touch${IFS}X).c", "g>X.c", "R&D.c",
                                "#x.c", "plain.c"});
  project->lGuiLib = false;
  project->Build(ctx, false);
  const std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 7u) << Script();
  EXPECT_EQ(lines[0], kGcc + "-o'b;touch${IFS}X;.o' 'b;touch${IFS}X;.c'");
  EXPECT_EQ(lines[1], kGcc + "-o'f$(touch${IFS}X).o' 'f$(touch${IFS}X).c'");
  EXPECT_EQ(lines[2], kGcc + "-o'g>X.o' 'g>X.c'");
  EXPECT_EQ(lines[3], kGcc + "-o'R&D.o' 'R&D.c'");
  EXPECT_EQ(lines[4], kGcc + "-o'#x.o' '#x.c'");
  EXPECT_EQ(lines[5], kGcc + "-oplain.o plain.c");
  EXPECT_TRUE(StartsWith(lines[6],
            "gcc  'b;touch${IFS}X;.o' 'f$(touch${IFS}X).o' 'g>X.o' 'R&D.o' '#x.o' plain.o "
            "-o'b;tou"))
            << lines[6];
}

TEST_F(HostileScriptNamesTest, AReferenceToAScriptVariableStaysOutsideTheQuotes) {
  HCompiler& comp = Compiler("gcc");
  ctx.settings.aScriptVars = {"SRC"};
  auto project = Project(comp, {"${SRC}/it's.c", "${SRC}/plain.c"});
  project->lGuiLib = false;
  project->Build(ctx, false);
  const std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 2u) << Script();
  EXPECT_EQ(lines[0], kGcc + "-o'it'\"'\"'s.o' \"${SRC}\"'/it'\"'\"'s.c'");
  EXPECT_EQ(lines[1], kGcc + "-oplain.o ${SRC}/plain.c");
}

class HostileBatchNamesTest : public BuildTest {
 protected:
  void SetUp() override { ctx.settings.lCreateScr = true; }
};

TEST_F(HostileBatchNamesTest, NamesThatCmdWouldReadAsOperatorsAreQuoted) {
  HCompiler& comp = Compiler("mingw");
  auto project = Project(comp, {"R&D.c", "a|b.c", "g>X.c", "x^y.c", "report(1).c", "100%.c",
                                "plain.c"});
  project->lGuiLib = false;
  project->Build(ctx, false);
  std::vector<std::string> lines = Split(Script(), '\n');
  lines.erase(lines.begin());
  ASSERT_GE(lines.size(), 7u) << Script();
  const std::string gcc = "mingw\\bin\\gcc -c -Wall -I. -I. ";
  EXPECT_EQ(lines[0], gcc + "-o\"R&D.o\" \"R&D.c\"\r");
  EXPECT_EQ(lines[1], gcc + "-o\"a|b.o\" \"a|b.c\"\r");
  EXPECT_EQ(lines[2], gcc + "-o\"g>X.o\" \"g>X.c\"\r");
  EXPECT_EQ(lines[3], gcc + "-o\"x^y.o\" \"x^y.c\"\r");
  EXPECT_EQ(lines[4], gcc + "-o\"report(1).o\" \"report(1).c\"\r");
  EXPECT_EQ(lines[5], gcc + "-o\"100%%.o\" \"100%%.c\"\r");
  EXPECT_EQ(lines[6], gcc + "-oplain.o plain.c\r");
}

}  // namespace
}  // namespace tolvex::testing
