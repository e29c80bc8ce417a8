// The status line's bytes: written over in place with blanks, never more
// than one terminal row, and nothing at all on anything but a terminal.
#include <gtest/gtest.h>

#include "process/console.h"
#include "process/status_line.h"

namespace tolvex {
namespace {

TEST(StatusLine, IsRewrittenInPlaceAndErasedWithBlanks) {
  CapturedConsole console;
  console.terminal = true;
  StatusLine status(console);
  status.Erase();
  EXPECT_EQ(console.text, "") << "nothing to erase yet";
  status.Show(0, 12, "main.prg");
  status.Show(3, 12, "a.c");
  status.Show(3, 12, "a.c");  // the same line stays as it is
  status.Show(11, 12, "prog");
  status.Erase();
  status.Erase();
  EXPECT_EQ(console.text,
            "\r[0/12] main.prg"
            "\r[3/12] a.c     "     // blanks over what is left of the longer line
            "\r[11/12] prog   "
            "\r               \r");
}

TEST(StatusLine, NeverWraps) {
  CapturedConsole console;
  console.terminal = true;
  StatusLine status(console);
  status.Show(1, 2, std::string(100, 'x'));
  EXPECT_EQ(console.text, "\r[1/2] " + std::string(79 - 6, 'x'));
}

TEST(StatusLine, WritesNothingOffATerminal) {
  CapturedConsole console;
  StatusLine status(console);
  status.Show(1, 2, "a.prg");
  status.Erase();
  EXPECT_EQ(console.text, "");
}

}  // namespace
}  // namespace tolvex
