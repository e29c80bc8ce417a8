// The line end a terminal gets at exit when the last message left a line
// open; a pipe or a file keeps the bytes written.
#include "process/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvex {
namespace {

TEST(Console, EndOpenLineEndsOnlyAnOpenLineOnATerminal) {
  struct Case {
    std::vector<std::string> writes;
    bool terminal;
    std::string want_added;
  } cases[] = {
      {{}, true, ""},
      {{"\nUpdate options in x\n"}, true, ""},
      {{"\nWrong command line option\nQ"}, true, "\r\n"},
      {{"\nError\nmain.prg", ""}, true, "\r\n"},
      {{"a", "\n"}, true, ""},
      {{"a\r\n"}, true, ""},
      // A status line erased ends with a carriage return: the line is empty.
      {{"\r[1/2] main.c", "\r            \r"}, true, ""},
      {{"\nWrong command line option\nQ"}, false, ""},
  };
  for (const Case& c : cases) {
    CapturedConsole console;
    console.terminal = c.terminal;
    std::string written;
    for (const std::string& bytes : c.writes) {
      console.Write(bytes);
      written += bytes;
    }
    console.EndOpenLine("\r\n");
    EXPECT_EQ(console.text, written + c.want_added) << written;
    // Once ended, the line is not ended again.
    console.EndOpenLine("\r\n");
    EXPECT_EQ(console.text, written + c.want_added) << written;
  }
}

}  // namespace
}  // namespace tolvex
