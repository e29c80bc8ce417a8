/*
 * Checks how a command line is cut into words and how a name is quoted so that it survives the
 * cutting. A line is first parsed, then expanded with a function that answers each back-quoted
 * command; a line without quotes may take a direct split, which must give the same words. The
 * quoting tests go the other way, from a name to its quoted form and, for the shell-like form,
 * back through parsing and expansion. Windows quoting follows its own rules and is compared with
 * fixed text.
 */
#include "os/command_words.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using Words = std::vector<std::string>;

// Back-quoted commands answer with what the table says.
std::string Substitute(const std::string& command) {
  // The two blanks and the line end show the difference quotes make: bare, the answer splits into
  // x and y; in double quotes it stays "x  y" and loses only the line end.
  if (command == "two") return "x  y\n";
  if (command == "none") return "";
  // Gives no word, yet still separates its neighbours: p`blank`q becomes p and q, while the empty
  // answer above joins a`none`b to ab.
  if (command == "blank") return " \n";
  if (command == "edges") return " a b ";
  // Any other command comes back in angle brackets, which shows the text that was handed over, as
  // in the unclosed case.
  return "<" + command + ">";
}

// The two steps in the order a caller needs them: quotes are understood in the parse, so what a
// command answers is split but not read for quotes again.
Words Expand(const std::string& line) {
  return ExpandCommandWords(ParseCommandWords(line), Substitute);
}

// The first and last word of an answer join the text that touches them: -I`two`z gives -Ix and yz.
// A pair of quotes with nothing inside is a word of its own when it stands alone, but adds nothing
// within x""y.
TEST(CommandWords, CutsLikeAShellWithoutOne) {
  struct Case {
    const char* line;
    Words words;
  } cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"gcc -c  a.c", {"gcc", "-c", "a.c"}},
      {"C:\\bcc\\bin\\bcc32.exe -IC:\\hb", {"C:\\bcc\\bin\\bcc32.exe", "-IC:\\hb"}},
      {"a \"b c\" d", {"a", "b c", "d"}},
      {"'it''s' \"x'y\" 'q\"r'", {"its", "x'y", "q\"r"}},
      {"x\"\"y \"\" ''", {"xy", "", ""}},
      {"-I\"my dir\"/inc", {"-Imy dir/inc"}},
      {"\"unclosed quote", {"unclosed quote"}},
      {"$HOME %PATH% ; > | &", {"$HOME", "%PATH%", ";", ">", "|", "&"}},
      {"a `two` b", {"a", "x", "y", "b"}},
      {"-I`two`z", {"-Ix", "yz"}},
      {"a`none`b", {"ab"}},
      {"a `none` b", {"a", "b"}},
      {"p`blank`q", {"p", "q"}},
      {"p`edges`q", {"p", "a", "b", "q"}},
      {"\"`two`\"", {"x  y"}},
      {"'`two`'", {"`two`"}},
      {"`unclosed cmd", {"<unclosed", "cmd>"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.line), c.words) << c.line;
}

// A line without quotes is split as the parser and expansion would split it.
TEST(CommandWords, PlainWordsAreWhatTheParserGives) {
  for (const char* line : {"", "  ", "gcc -c a.c", " \ta\r\nb  c\\d{x} ", "x"}) {
    ASSERT_FALSE(HasQuotes(line)) << line;
    const std::vector<std::string_view> plain = PlainCommandWords(line);
    // The views are copied into strings, so that both ways of splitting can be compared word for
    // word.
    EXPECT_EQ(Words(plain.begin(), plain.end()), Expand(line)) << line;
  }
  for (const char* line : {"a 'b'", "a\"b", "`x`"}) EXPECT_TRUE(HasQuotes(line)) << line;
}

TEST(CommandWords, BackQuotedTextIsHandedOverUnchanged) {
  std::vector<std::string> seen;
  ExpandCommandWords(ParseCommandWords("gcc `pkg-config --cflags gtk+-2.0` -c"),
                     [&seen](const std::string& command) {
                       seen.push_back(command);
                       return std::string();
                     });
  // One entry also proves that the command was asked for once and not cut at its blanks.
  EXPECT_EQ(seen, Words{"pkg-config --cflags gtk+-2.0"});
}

TEST(CommandWords, QuotedWordComesBackAsItWas) {
  for (const char* text : {"plain.c", "my file.c", "it's.c", "a`touch x`.c", "a`cmd`.c", "`id`", "q\"r s", "'", "",
                           "tab\there", "$HOME;x|y"}) {
    const std::string word = QuoteWord(text);
    // The quoted form is used both glued to -o and alone, since it has to work inside a word too.
    // For the empty name the second use must still give a word, so its quoted form cannot be
    // empty.
    EXPECT_EQ(Expand("cc -o" + word + " " + word), (Words{"cc", std::string("-o") + text, text}))
        << word;
  }
  EXPECT_EQ(QuoteWord("obj/gcc/main.o"), "obj/gcc/main.o");
  // Three pieces that join into one word: 'it', then the apostrophe in double quotes, then 's'.
  EXPECT_EQ(QuoteWord("it's"), "'it'\"'\"'s'");
}

// As CreateProcess and the C runtime of the tools cut a command line: a
// name with a blank in double quotes, a backslash that ends the name (and
// so comes before the closing quote) doubled; other names byte for byte.
TEST(CommandWords, WindowsWordQuotesOnlyNamesWithBlanks) {
  // In the last row the name a\"b c has a blank, so it is quoted; the backslash before the inner
  // quote is doubled and the quote gets one of its own, three backslashes in all.
  const std::pair<const char*, const char*> cases[] = {
      {"plain.c", "plain.c"},
      {"C:\\hb\\bin\\harbour", "C:\\hb\\bin\\harbour"},
      {"R&D(1)%x%.c", "R&D(1)%x%.c"},
      {"", ""},
      {"src dir\\hello.prg", "\"src dir\\hello.prg\""},
      {"C:\\Program Files\\mingw\\bin\\gcc", "\"C:\\Program Files\\mingw\\bin\\gcc\""},
      {"obj dir\\mingw\\", "\"obj dir\\mingw\\\\\""},
      {"tab\there", "\"tab\there\""},
      {"a\\\"b c", "\"a\\\\\\\"b c\""},
  };
  for (const auto& [text, word] : cases) EXPECT_EQ(QuoteWindowsWord(text), word) << text;
}

}  // namespace
}  // namespace tolvex
