#include "process/script.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/context.h"
#include "util/paths.h"
#include "util/temp_dir.h"

namespace tolvex {
namespace {

TEST(Script, FileNameFollowsThePlatform) {
  EXPECT_EQ(ScriptFileName(Platform::Windows()), "_wdprj.bat");
  EXPECT_EQ(ScriptFileName(Platform::Unix()), "_wdprj.sh");
}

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

TEST(Script, LinesGatherUntilAnEmptyLineWritesTheFile) {
  testing::TempDir tmp;
  testing::ChangeDir cd(tmp.dir());
  CapturedConsole console;
  Context ctx(Platform::Windows(), console);
  tmp.Write("_wdprj.bat", "old\r\nlonger old content\r\n");
  CREATESCR(ctx, "first");
  ScriptSetVariable(ctx, "X", "1");
  CREATESCR(ctx, " \t\r\n");
  EXPECT_EQ(ReadWholeFile("_wdprj.bat"), "first\r\nset X=1\r\n");
  CREATESCR(ctx, "second");
  CREATESCR(ctx);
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
  CREATESCR(ctx);
  EXPECT_EQ(ReadWholeFile("_wdprj.sh"), "echo hi\n");
  namespace fs = std::filesystem;
  fs::perms perms = fs::status("_wdprj.sh").permissions();
  EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
  EXPECT_NE(perms & fs::perms::owner_read, fs::perms::none);
}
#endif

}  // namespace
}  // namespace tolvex
