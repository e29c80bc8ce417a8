/*
 * Tests the script that is built up in the context and then written to the current directory, as a
 * batch file or a shell script depending on the platform. One part checks the quoting of values
 * and words as exact text, and on systems other than Windows a real shell also reads the words
 * back. The other part follows lines from CREATESCR and ScriptSetVariable, which only gather them,
 * to WriteScriptFile, which puts them on disk. Tests that touch files first change into a
 * temporary directory, since the script's name is relative.
 */
#include "process/script.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/context.h"
#include "os/os.h"
#include "util/paths.h"
#include "util/temp_dir.h"

namespace tolvex {
namespace {

TEST(Script, FileNameFollowsThePlatform) {
  EXPECT_EQ(ScriptFileName(Platform::Windows()), "_wdprj.bat");
  EXPECT_EQ(ScriptFileName(Platform::Unix()), "_wdprj.sh");
}

// A shell value stands in single quotes, where nothing is expanded. A quote inside it closes the
// string, adds an escaped quote and opens a new string, so it's becomes 'it'\''s'. The batch form
// takes the value unquoted, spaces included.
TEST(Script, VariableLinesAndReferences) {
  EXPECT_EQ(ScriptSetLine(Platform::Windows(), "SRC", "src\\app x"), "set SRC=src\\app x");
  EXPECT_EQ(ScriptSetLine(Platform::Unix(), "SRC", "src/app x"), "export SRC='src/app x'");
  EXPECT_EQ(ScriptSetLine(Platform::Unix(), "Q", "it's"), "export Q='it'\\''s'");
  EXPECT_EQ(ScriptSetLine(Platform::Unix(), "E", ""), "export E=''");
  EXPECT_EQ(ScriptVariableReference(Platform::Windows(), "SRC"), "%SRC%");
  EXPECT_EQ(ScriptVariableReference(Platform::Unix(), "SRC"), "${SRC}");
  EXPECT_EQ(ScriptVariableReference(Platform::Windows(), ""), "%%");
  EXPECT_EQ(ScriptVariableReference(Platform::Unix(), ""), "$");
}

// The variables the script sets.
const std::vector<std::string> kVariables = {"COMPILER", "SRC", "SUB", "OUT"};

// Exact bytes: names that need nothing stay as they are, references to the
// script's variables stay outside every quote, others are part of the name.
TEST(Script, WordsOfAShellScript) {
  // Quoting goes piece by piece once some part of the word needs it. In "${SRC}/${SUB} x.c" both
  // references get double quotes, so their values are not split at blanks, the lone slash stays
  // bare and " x.c" gets single quotes. HOME is not in kVariables, so ${HOME} is kept as literal
  // text.
  const std::pair<const char*, const char*> cases[] = {
      {"obj/gcc/main.o", "obj/gcc/main.o"},
      {"-Lx,y:z+1=@%.c", "-Lx,y:z+1=@%.c"},
      {"${OUT}/libutil.a", "${OUT}/libutil.a"},
      {"", "''"},
      {"my file.c", "'my file.c'"},
      {"b;touch${IFS}X;.c", "'b;touch${IFS}X;.c'"},
      {"f$(touch${IFS}X).c", "'f$(touch${IFS}X).c'"},
      {"g>X.c", "'g>X.c'"},
      {"R&D.c", "'R&D.c'"},
      {"report(1).c", "'report(1).c'"},
      {"#x.c", "'#x.c'"},
      {"~x.c", "'~x.c'"},
      {"a*.c", "'a*.c'"},
      {"${SRC}/it's.c", "\"${SRC}\"'/it'\"'\"'s.c'"},
      {"${SRC}/${SUB} x.c", "\"${SRC}\"/\"${SUB}\"' x.c'"},
      {"${SRC}/${HOME} x.c", "\"${SRC}\"'/${HOME} x.c'"},
      {"${1}/x y", "'${1}/x y'"},
      {"$/x y", "'$/x y'"},
      {"${HOME}x.c", "'${HOME}x.c'"},
  };
  for (const auto& [text, word] : cases) EXPECT_EQ(ScriptWord(Platform::Unix(), text, kVariables), word) << text;
}

TEST(Script, WordsOfABatchFile) {
  // One pair of double quotes surrounds the whole word. Inside it a percent sign is doubled unless
  // it belongs to a reference to a variable in kVariables: %SRC% stays, %PATH% becomes %%PATH%%. A
  // backslash at the end is doubled too, since a single one would escape the closing quote for the
  // program that reads the argument.
  const std::pair<const char*, const char*> cases[] = {
      {"obj\\mingw\\main.o", "obj\\mingw\\main.o"},
      {"%OUT%\\util.lib", "%OUT%\\util.lib"},
      {"R&D.c", "\"R&D.c\""},
      {"a|b<c>d^e.c", "\"a|b<c>d^e.c\""},
      {"report(1).c", "\"report(1).c\""},
      {"100%.c", "\"100%%.c\""},
      {"%1x%.c", "\"%%1x%%.c\""},
      {"src dir\\a.c", "\"src dir\\a.c\""},
      {"obj dir\\mingw\\", "\"obj dir\\mingw\\\\\""},
      {"%SRC%\\R&D.c", "\"%SRC%\\R&D.c\""},
      {"%SRC%\\%PATH%&.c", "\"%SRC%\\%%PATH%%&.c\""},
      {"%PATH%.prg", "\"%%PATH%%.prg\""},
  };
  for (const auto& [text, word] : cases) {
    EXPECT_EQ(ScriptWord(Platform::Windows(), text, kVariables), word) << text;
  }
}

#ifndef _WIN32
// The shell itself reads each word back as the name, references expanded,
// and runs nothing hidden in a name.
TEST(Script, AShellReadsEveryWordBackAsTheName) {
  testing::TempDir tmp;
  testing::ChangeDir in(tmp.dir());
  const std::vector<std::string> names = {
      "b;touch${IFS}X;.c", "f$(touch${IFS}X).c", "g>X.c", "R&D.c", "report(1).c", "#x.c",
      "a*.c", "it's.c", "`touch X`.c", "tab\there.c", "new\nline.c", "\\back.c", "~x.c"};
  std::string script = ScriptSetLine(Platform::Unix(), "SRC", "src dir") + "\n";
  for (const std::string& name : names) {
    // The brackets show where each word begins and ends. printf repeats its format for further
    // arguments, so a word split at the blank in "src dir" would give two bracketed lines instead
    // of one.
    script += "printf '[%s]\\n' " + ScriptWord(Platform::Unix(), name, kVariables) + "\n";
    script += "printf '[%s]\\n' " + ScriptWord(Platform::Unix(), "${SRC}/" + name, kVariables) + "\n";
  }
  ASSERT_TRUE(os::WriteFile("t.sh", script));
  std::string out;
  ASSERT_EQ(os::RunCommand("sh t.sh", [&](std::string_view chunk) { out.append(chunk); }),
            os::kRunStarted);
  std::string want;
  for (const std::string& name : names) want += "[" + name + "]\n[src dir/" + name + "]\n";
  EXPECT_EQ(out, want);
  // Several names carry a touch X command; had the shell run one, the file would now be in the
  // current directory.
  EXPECT_FALSE(std::filesystem::exists("X"));
}
#endif

TEST(Script, LinesGatherUntilTheFileIsWritten) {
  testing::TempDir tmp;
  testing::ChangeDir cd(tmp.dir());
  CapturedConsole console;
  Context ctx(Platform::Windows(), console);
  // Longer than the 16 bytes first written over it, so a tail left from the old content would
  // show.
  tmp.Write("_wdprj.bat", "old\r\nlonger old content\r\n");
  CREATESCR(ctx, "first");
  ScriptSetVariable(ctx, "X", "1");
  CREATESCR(ctx, " \t\r\n");  // a blank line adds nothing
  EXPECT_EQ(ReadWholeFile("_wdprj.bat"), "old\r\nlonger old content\r\n");
  EXPECT_TRUE(WriteScriptFile(ctx));
  EXPECT_EQ(ReadWholeFile("_wdprj.bat"), "first\r\nset X=1\r\n");
  // Writing does not empty the gathered lines: the second write holds the earlier ones again,
  // followed by the new one.
  CREATESCR(ctx, "second");
  EXPECT_TRUE(WriteScriptFile(ctx));
  EXPECT_EQ(ReadWholeFile("_wdprj.bat"), "first\r\nset X=1\r\nsecond\r\n");
  EXPECT_EQ(console.text, "");
}

#ifndef _WIN32
TEST(Script, ShellScriptGetsTheOwnersExecuteBit) {
  testing::TempDir tmp;
  testing::ChangeDir cd(tmp.dir());
  CapturedConsole console;
  Context ctx(Platform::Unix(), console);
  CREATESCR(ctx, "echo hi");
  EXPECT_TRUE(WriteScriptFile(ctx));
  EXPECT_EQ(ReadWholeFile("_wdprj.sh"), "echo hi\n");
  namespace fs = std::filesystem;
  // Only the owner's bits are tested, so the result does not depend on what the group and others
  // are granted.
  fs::perms perms = fs::status("_wdprj.sh").permissions();
  EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
  EXPECT_NE(perms & fs::perms::owner_read, fs::perms::none);
}
#endif

}  // namespace
}  // namespace tolvex
