/*
 * Pins the exact bytes that messages and progress lines put on the console, and which compiler
 * output counts as an error. Each case gets a new Fixture, so the captured text and the count of
 * pauses start afresh. The platform given to the context decides the line end, and its quiet
 * setting decides which progress lines are dropped.
 */
#include "process/messages.h"

#include <gtest/gtest.h>

#include "config/context.h"

namespace tolvex {
namespace {

struct Fixture {
  explicit Fixture(const Platform& platform) : ctx(platform, console) {}
  CapturedConsole console;
  Context ctx;
};

// The line end leads, and none is added after the text. A title of blanks alone counts as no
// title, so its line is left out.
TEST(Messages, LineEndComesBeforeTitleAndText) {
  struct Case {
    Platform platform;
    std::string text, title, bytes;
  } cases[] = {
      {Platform::Windows(), "Q", "Wrong command line option", "\r\nWrong command line option\r\nQ"},
      {Platform::Unix(), "Q", "Wrong command line option", "\nWrong command line option\nQ"},
      {Platform::Windows(), "text", "", "\r\ntext"},
      {Platform::Windows(), "text", " \t\r\n", "\r\ntext"},
      {Platform::Unix(), "ends\n", "T", "\nT\nends\n"},
      {Platform::Unix(), "", "", "\n"},
  };
  for (const auto& c : cases) {
    Fixture stop(c.platform), info(c.platform);
    MSGSTOP(stop.ctx, c.text, c.title);
    MSGINFO(info.ctx, c.text, c.title);
    EXPECT_EQ(stop.console.text, c.bytes) << c.text;
    EXPECT_EQ(info.console.text, c.bytes) << c.text;
  }
}

TEST(Messages, MessageWithoutTitleArgument) {
  Fixture f(Platform::Windows());
  MSGSTOP(f.ctx, "only");
  EXPECT_EQ(f.console.text, "\r\nonly");
}

TEST(Progress, LinesAndTitles) {
  // Kind 2 is framed in === and shown even when quiet. Quiet drops a kind 1 line together with its
  // title unless the text mentions a warning or an error, in either letter case; "0 errors" is
  // enough. The pause is counted even when nothing is printed.
  struct Case {
    bool quiet;
    int kind;
    std::string text, title, bytes;
  } cases[] = {
      {false, 1, "> harbour main.prg", "", "> harbour main.prg\r\n"},
      {false, 1, "out\r\n", "Harbour", "*** Harbour *** \r\nout\r\n\r\n"},
      {false, 2, "main.exe created successfully!", "", "=== main.exe created successfully! ===\r\n"},
      {false, 2, "Error...", "Link", "*** Link *** \r\n=== Error... ===\r\n"},
      {true, 1, "> bcc32 -c main.c", "Compile", ""},
      {true, 1, "main.c(3): Warning W8004", "Compile", "*** Compile *** \r\nmain.c(3): Warning W8004\r\n"},
      {true, 1, "0 errors", "", "0 errors\r\n"},
      {true, 1, "ERROR here", "", "ERROR here\r\n"},
      {true, 1, "all fine", "", ""},
      {true, 2, "main.exe created successfully!", "T", "*** T *** \r\n=== main.exe created successfully! ===\r\n"},
  };
  for (const auto& c : cases) {
    Fixture f(Platform::Windows());
    f.ctx.settings.lQuiet = c.quiet;
    SHOWPROGRESS(f.ctx, c.text, c.kind, c.title);
    EXPECT_EQ(f.console.text, c.bytes) << c.text;
    EXPECT_EQ(f.console.pauses, 1) << c.text;
  }
}

TEST(Progress, UnixLineEnd) {
  Fixture f(Platform::Unix());
  SHOWPROGRESS(f.ctx, "x", kProgressResult, "T");
  SHOWPROGRESS(f.ctx, "y", kProgressLine, "");
  EXPECT_EQ(f.console.text, "*** T *** \n=== x ===\ny\n");
  EXPECT_EQ(f.console.pauses, 2);
}

TEST(HasError, ErrorAsAWordOfItsOwn) {
  // A match needs a byte on both sides that is neither a letter nor an underscore, so "error" at
  // the very start or end fails. Digits do separate: in the last case 9error9 matches, not
  // _error_. The literal with \xE9 is split because the escape would otherwise take in the
  // following e.
  const std::pair<std::string, bool> cases[] = {
      {"x.c(5): error C2065: undeclared", true},
      {"line one\r\nError E2451 Undefined symbol", true},
      {"a\nERROR\nb", true},
      {"1 error.", true},
      {"x\xE9" "error\xE9", true},
      {"0 errors", false},
      {"no_error here", false},
      {"terror", false},
      {"Error: at the start only", false},
      {"ends with error", false},
      {"error", false},
      {"", false},
      {"errorerror error!", true},
      {"_error_ 9error9", true},
  };
  for (const auto& [text, result] : cases) EXPECT_EQ(HASERROR(text), result) << text;
}

}  // namespace
}  // namespace tolvex
