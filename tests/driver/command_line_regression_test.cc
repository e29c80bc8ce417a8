// Response files that would fill the memory: a large file that names itself
// stops the run at the argument bound, with a message naming it.
#include <gtest/gtest.h>

#include "config/context.h"
#include "driver/command_line.h"
#include "util/temp_dir.h"

namespace tolvex {
namespace {

using testing::ChangeDir;
using testing::TempDir;

std::string Words(const std::string& word, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += word + " ";
  return text;
}

struct Expansion {
  bool ok;
  std::size_t arguments;
  std::string printed;
};

Expansion ExpandIn(const TempDir& temp, const std::string& argument) {
  ChangeDir in(temp.dir());
  CapturedConsole console;
  Context ctx(Platform::Unix(), console);
  CommandLine cl;
  cl.arguments = {argument};
  bool ok = ExpandArguments(ctx, cl);
  return {ok, cl.arguments.size(), console.text};
}

TEST(ResponseFileRegressionTest, LargeFileThatNamesItselfStopsAtTheArgumentBound) {
  TempDir temp;
  temp.Write("big.rsp", "@big.rsp " + Words("a", 70000) + "z");
  Expansion run = ExpandIn(temp, "@big.rsp");
  EXPECT_FALSE(run.ok);
  EXPECT_LE(run.arguments, kMaxArguments);
  EXPECT_EQ(run.printed, "\nToo many arguments\nbig.rsp");
}

TEST(ResponseFileRegressionTest, LargeFileBelowTheBoundExpandsWhole) {
  TempDir temp;
  temp.Write("many.rsp", Words("a.prg", 100000) + "z.prg");
  Expansion run = ExpandIn(temp, "@many.rsp");
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.arguments, 100001u);
  EXPECT_EQ(run.printed, "");
}

}  // namespace
}  // namespace tolvex
