/*
 * Pins the exact JSON text made from a list of compile commands, and how a Windows command line is
 * split into words. The second test also feeds the splitter with the output of QuoteWindowsWord,
 * so a change to either function must keep them inverse to each other.
 */
#include "engine/compdb_writer.h"

#include <gtest/gtest.h>

#include "os/command_words.h"
#include "os/platform.h"

namespace tolvex {
namespace {

TEST(CompDbText, WritesOneObjectPerCompileWithItsNamesEscaped) {
  const std::vector<CompileCommand> commands = {
      {"/w", "a.c", "a.o", {"gcc", "-c", "a.c"}},
      {"C:\\w", "say \"hi\".c", "x.o", {"cl.exe", "-DT=\"\t\""}},
  };
  EXPECT_EQ(CompDbText(commands, Platform::Unix()),
            "[\n"
            "  {\n"
            "    \"directory\": \"/w\",\n"
            "    \"file\": \"a.c\",\n"
            "    \"output\": \"a.o\",\n"
            "    \"arguments\": [\"gcc\", \"-c\", \"a.c\"]\n"
            "  },\n"
            "  {\n"
            "    \"directory\": \"C:\\\\w\",\n"
            "    \"file\": \"say \\\"hi\\\".c\",\n"
            "    \"output\": \"x.o\",\n"
            "    \"arguments\": [\"cl.exe\", \"-DT=\\\"\\u0009\\\"\"]\n"
            "  }\n"
            "]\n");
  // An empty list still gives a complete array, and the line end follows the platform passed in.
  EXPECT_EQ(CompDbText({}, Platform::Windows()), "[]\r\n");
}

struct SplitCase {
  const char* line;
  std::vector<std::string> want;
};

TEST(SplitWindowsCommandLine, ReadsTheWordsAsTheCRuntimeDoes) {
  // Backslashes count as escapes only in front of a quote: a\\b keeps both, while the three in
  // c\\\"d give one backslash and a literal quote.
  const SplitCase cases[] = {
      {"", {}},
      {"  gcc  -c\ta.c ", {"gcc", "-c", "a.c"}},
      {"\"C:\\Program Files\\gcc\" -o\"obj dir\\\\\" x",
       {"C:\\Program Files\\gcc", "-oobj dir\\", "x"}},
      {"a\\\\b \\\"q\\\" c\\\\\\\"d", {"a\\\\b", "\"q\"", "c\\\"d"}},
      {"\"\" x", {"", "x"}},
      {"\"open end", {"open end"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(SplitWindowsCommandLine(c.line), c.want) << c.line;
  }
  for (const char* word : {"plain", "with blank", "end\\", "q\"uote", "x \\\" y\\"}) {
    EXPECT_EQ(SplitWindowsCommandLine(QuoteWindowsWord(word, true)),
              std::vector<std::string>{word});
  }
}

}  // namespace
}  // namespace tolvex
