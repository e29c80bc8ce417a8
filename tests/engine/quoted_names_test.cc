// Names in commands: with blanks they are quoted for the command runner on
// both systems (programs and directories too), in a build script every name
// that holds more than a small safe set is quoted for its shell; names that
// need nothing stay byte for byte.
#include "build_fixture.h"
#include "engine/build.h"
#include "recording_runner.h"

namespace tolvex::testing {
namespace {

// The commands of a program whose Harbour, include and library directories,
// compiler, sources, objects and output all hold blanks: each command in
// order, a "..." at the end standing for the rest of a long one.
struct BlankNamesCase {
  bool unix_rules;
  std::string compiler;
  std::vector<std::string> commands;
};

class QuotedNamesTest : public ::testing::WithParamInterface<BlankNamesCase>, public BuildTest {
 protected:
  QuotedNamesTest() : BuildTest(GetParam().unix_rules ? Platform::Unix() : Platform::Windows()) {
    Settings& s = ctx.settings;
    s.cHrbBinPath = P("hb dir/bin");
    s.cHrbIncPath = P("hb dir/include");
    s.cGuiIncPath = P("gui dir/include");
  }
};

TEST_P(QuotedNamesTest, NamesWithBlanksAreQuotedForTheCommandRunner) {
  HCompiler& comp = Compiler(GetParam().compiler);
  comp.cPath = P("Program Files/mingw/bin");
  comp.cPathHrbLib = P("hb dir/lib");
  auto project = Project(comp, {P("src dir/hello.prg"), P("src dir/c funcs.c"), "plain.c"});
  project->lGuiLib = false;
  project->cObjPath = "obj dir";
  project->cOutName = "my app";
  project->cOutPath = "out dir";
  RecordingRunner runner;
  BuildProject(ctx, *project, runner, false);
  const std::vector<std::string>& want = GetParam().commands;
  ASSERT_EQ(runner.commands.size(), want.size()) << console.text;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (EndsWith(want[i], "...")) {
      EXPECT_TRUE(StartsWith(runner.commands[i], want[i].substr(0, want[i].size() - 3)))
          << runner.commands[i];
    } else {
      EXPECT_EQ(runner.commands[i], want[i]);
    }
  }
}

const std::string kGccFlags = "gcc -c -Wall -Wunused `pkg-config --cflags gtk+-2.0` ";

INSTANTIATE_TEST_SUITE_P(
    Platforms, QuotedNamesTest,
    ::testing::Values(
        // Windows: in double quotes, a backslash before the closing one doubled.
        BlankNamesCase{false, "mingw", {
            "\"hb dir\\bin\\harbour\" -n -q -w -i\"hb dir\\include\" "
            "-o\"obj dir\\mingw\\\\\" \"src dir\\hello.prg\"",
            "\"Program Files\\mingw\\bin\\gcc\" -c -Wall -I\"hb dir\\include\" -I. "
            "-o\"obj dir\\mingw\\hello.o\" \"obj dir\\mingw\\hello.c\"",
            "\"Program Files\\mingw\\bin\\gcc\" -c -Wall -I\"hb dir\\include\" -I. "
            "-o\"obj dir\\mingw\\c funcs.o\" \"src dir\\c funcs.c\"",
            "\"Program Files\\mingw\\bin\\gcc\" -c -Wall -I\"hb dir\\include\" -I. "
            "-o\"obj dir\\mingw\\plain.o\" plain.c",
            "\"Program Files\\mingw\\bin\\gcc\" -Wall -o\"out dir\\my app.exe\"  "
            "\"obj dir\\mingw\\hello.o\" \"obj dir\\mingw\\c funcs.o\" \"obj dir\\mingw\\plain.o\"  "
            "-L\"hb dir\\lib\" -L. ..."}},
        // Unix: in single quotes, for the command runner's word cutter.
        BlankNamesCase{true, "gcc", {
            "'hb dir/bin/harbour' -n -q -w -i'hb dir/include' -o'obj dir/gcc/' "
            "'src dir/hello.prg'",
            kGccFlags + "-I'hb dir/include' -I. -o'obj dir/gcc/hello.o' 'obj dir/gcc/hello.c'",
            kGccFlags + "-I'hb dir/include' -I. -o'obj dir/gcc/c funcs.o' 'src dir/c funcs.c'",
            kGccFlags + "-I'hb dir/include' -I. -o'obj dir/gcc/plain.o' plain.c",
            "gcc  'obj dir/gcc/hello.o' 'obj dir/gcc/c funcs.o' 'obj dir/gcc/plain.o' "
            "-o'out dir/my app' -L'hb dir/lib' -L. ..."}}),
    [](const auto& info) { return info.param.unix_rules ? "Unix" : "Windows"; });

// The build script of a project whose sources a wildcard found: no name can
// end the command early, start another, or redirect it. Each case: a source,
// and its compile line after the compiler and flags.
struct ScriptNamesCase {
  bool unix_rules;
  std::string compiler;
  std::string compile;  // the compile lines' common start
  std::vector<std::pair<std::string, std::string>> sources;
};

class ScriptNamesTest : public ::testing::WithParamInterface<ScriptNamesCase>, public BuildTest {
 protected:
  ScriptNamesTest() : BuildTest(GetParam().unix_rules ? Platform::Unix() : Platform::Windows()) {
    ctx.settings.mode = RunMode::kCreateScript;
    ctx.settings.aScriptVars = {"SRC"};
  }
};

TEST_P(ScriptNamesTest, EveryNameWithMoreThanSafeCharactersIsQuotedForTheScriptsShell) {
  std::vector<std::string> files;
  for (const auto& source : GetParam().sources) files.push_back(source.first);
  auto project = Project(Compiler(GetParam().compiler), files);
  project->lGuiLib = false;
  Build(ctx, *project, false);
  std::vector<std::string> lines = Split(Script(), '\n');
  ASSERT_GT(lines.size(), files.size()) << Script();
  const std::string line_end = GetParam().unix_rules ? "" : "\r";
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The first line sets COMPILER.
    EXPECT_EQ(lines[i + 1], GetParam().compile + GetParam().sources[i].second + line_end);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, ScriptNamesTest,
    ::testing::Values(
        ScriptNamesCase{true, "gcc", kGccFlags + "-I. -I. ", {
            {"b;touch${IFS}X;.c", "-o'b;touch${IFS}X;.o' 'b;touch${IFS}X;.c'"},
            {"f$(touch${IFS}X).c", "-o'f$(touch${IFS}X).o' 'f$(touch${IFS}X).c'"},
            {"g>X.c", "-o'g>X.o' 'g>X.c'"},
            {"R&D.c", "-o'R&D.o' 'R&D.c'"},
            {"#x.c", "-o'#x.o' '#x.c'"},
            {"${SRC}/it's.c", "-o'it'\"'\"'s.o' \"${SRC}\"'/it'\"'\"'s.c'"},
            {"${SRC}/plain.c", "-oplain.o ${SRC}/plain.c"}}},
        ScriptNamesCase{false, "mingw", "mingw\\bin\\gcc -c -Wall -I. -I. ", {
            {"R&D.c", "-o\"R&D.o\" \"R&D.c\""},
            {"a|b.c", "-o\"a|b.o\" \"a|b.c\""},
            {"g>X.c", "-o\"g>X.o\" \"g>X.c\""},
            {"x^y.c", "-o\"x^y.o\" \"x^y.c\""},
            {"report(1).c", "-o\"report(1).o\" \"report(1).c\""},
            {"100%.c", "-o\"100%%.o\" \"100%%.c\""},
            {"%SRC%\\plain.c", "-oplain.o %SRC%\\plain.c"}}}),
    [](const auto& info) { return info.param.unix_rules ? "Shell" : "Batch"; });

}  // namespace
}  // namespace tolvex::testing
