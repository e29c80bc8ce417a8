/*
 * Checks the text helpers with small tables of inputs and results, edge cases such as empty and
 * unmatched input included. FindIgnoreCase gets a second test on long texts, where its answers are
 * compared with those of a simple search written here. The tests keep no state between them and
 * touch no files; PS takes its platform as an argument, so both kinds are checked on any host.
 */
#include "util/strings.h"

#include <gtest/gtest.h>

#include "os/platform.h"

namespace tolvex {
namespace {

struct TextCase {
  std::string in;
  std::string out;
};

TEST(Strings, IsEmptyCountsOnlySpacesTabsCrLf) {
  EXPECT_TRUE(IsEmpty(""));
  EXPECT_TRUE(IsEmpty(" \t\r\n "));
  EXPECT_FALSE(IsEmpty(" x "));
  // A vertical tab is white space to the C library's isspace, but not here.
  EXPECT_FALSE(IsEmpty("\v"));
}

TEST(Strings, CaseChangesOnlyAsciiLetters) {
  // The byte 0xC4 has to stay as it is, whatever the locale says about it.
  EXPECT_EQ(Lower("AbC-\xC4Z"), "abc-\xC4z");
  EXPECT_EQ(Upper("aBc-\xE4z"), "ABC-\xE4Z");
}

TEST(Strings, Trims) {
  EXPECT_EQ(TrimLeft(" \t\r\nx y \n"), "x y \n");
  EXPECT_EQ(TrimRight(" x y \t\r\n"), " x y");
  EXPECT_EQ(Trim(" \tx\r\n"), "x");
  EXPECT_EQ(Trim(" \t "), "");
  // Unlike TrimRight, this one stops at the tab, because it removes spaces alone.
  EXPECT_EQ(TrimRightSpaces("x \t  "), "x \t");
  EXPECT_EQ(TrimRightSpaces("   "), "");
}

TEST(Strings, StartsAndEndsWith) {
  EXPECT_TRUE(StartsWith("abc", "ab"));
  EXPECT_FALSE(StartsWith("a", "ab"));
  EXPECT_TRUE(EndsWith("abc", "bc"));
  EXPECT_FALSE(EndsWith("c", "bc"));
  EXPECT_TRUE(EndsWith("abc", ""));
}

TEST(Strings, FindIgnoreCaseMatchesAsciiLettersOnly) {
  constexpr auto npos = std::string_view::npos;
  EXPECT_EQ(FindIgnoreCase("x ERROR y", "error"), 2u);
  // The search starts at 1 and so misses the word at 0. The result counts from the start of the
  // text, not from the starting point.
  EXPECT_EQ(FindIgnoreCase("ErRoR error", "error", 1), 6u);
  EXPECT_EQ(FindIgnoreCase("erro", "error"), npos);
  EXPECT_EQ(FindIgnoreCase("", "error"), npos);
  EXPECT_EQ(FindIgnoreCase("\xC9rror", "error"), npos);  // no case folding beyond ASCII
  EXPECT_EQ(FindIgnoreCase("abc", "c", 3), npos);
}

// Long texts are filtered a block of starts at a time; the word is placed
// around block edges and the text's end, among near misses, and the answer
// checked against a plain byte-by-byte search.
std::size_t PlainFindIgnoreCase(std::string_view text, std::string_view word, std::size_t from) {
  // Adding on the left avoids text.size() - word.size(), which would wrap around to a huge number
  // for a word longer than the text.
  for (std::size_t at = from; at + word.size() <= text.size(); ++at) {
    bool same = true;
    for (std::size_t i = 0; same && i < word.size(); ++i) {
      char c = text[at + i];
      // Only the text is folded, so the word has to be given in lower case.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == word[i];
    }
    if (same) return at;
  }
  return std::string_view::npos;
}

TEST(Strings, FindIgnoreCaseInLongTextsFindsWhatAPlainSearchFinds) {
  const std::string words[] = {"error", "warning", "e_1", "e"};
  // Near misses: first letters that fold wrongly or stop short.
  const std::string filler = "Erro err@r ERRo\xC5rror `rror eRr warnin_g e-1 ";
  // One less than 4096, 4096 itself and a little more, then the same around 12288, which is 3 *
  // 4096, so that texts end on and beside such a multiple.
  const std::size_t sizes[] = {4095, 4096, 4097, 4099, 12288, 12290};
  for (const std::string& word : words) {
    for (std::size_t size : sizes) {
      std::string base;
      while (base.size() < size) base += filler;
      // The loop above adds whole fillers and overshoots; this cuts to the exact size.
      base.resize(size);
      // "error" placed at 4093 covers 4093 to 4097 and so crosses 4096. The last place makes the
      // word end with the text.
      for (std::size_t place : {std::size_t{0}, std::size_t{4093}, std::size_t{4094},
                                std::size_t{4095}, std::size_t{4096}, size - word.size()}) {
        // In a text of 4095 bytes "error" at 4093 would end at 4098. Such places are skipped,
        // since replace would make the text longer.
        if (place + word.size() > size) continue;
        std::string text = base;
        std::string upper = word;
        for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        // Odd places get the upper-case word and even ones the lower-case word, so both spellings
        // meet the edges.
        text.replace(place, word.size(), place % 2 ? upper : word);
        // Starting at place may still find the word, place + 1 must pass over it, and size leaves
        // nothing to search.
        for (std::size_t from : {std::size_t{0}, std::size_t{1}, place, place + 1, size}) {
          // The place itself cannot serve as the answer: the filler begins with E, so the word "e"
          // is already found at 0.
          EXPECT_EQ(FindIgnoreCase(text, word, from), PlainFindIgnoreCase(text, word, from))
              << word << " size " << size << " at " << place << " from " << from;
        }
      }
    }
  }
}

TEST(Strings, ReplaceAllDoesNotRescanInsertedText) {
  // The new text contains the pattern, so searching it again would never end.
  EXPECT_EQ(ReplaceAll("{f} {f}", "{f}", "a{f}"), "a{f} a{f}");
  EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
  // An empty pattern leaves the text alone.
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
}

TEST(Strings, SplitKeepsOrSkipsEmptyPieces) {
  // Three commas give four pieces, the last one empty because the text ends in a comma.
  EXPECT_EQ(Split("a,,b,", ','), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(Split("", ','), (std::vector<std::string>{""}));
  EXPECT_EQ(SplitNonEmpty(" a  b ", ' '), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(SplitNonEmpty("", ' ').empty());
}

// One pair of double quotes is removed, and only when both ends have one. A lone quote is both
// ends at once and gives an empty string.
TEST(Strings, DropQuotes) {
  const TextCase cases[] = {
      {"\"a b\"", "a b"}, {"\"\"", ""},    {"\"", ""},         {"\"abc", "\"abc"},
      {"abc\"", "abc\""}, {"'a'", "'a'"},  {"a\"b\"c", "a\"b\"c"}, {"\"\"x\"\"", "\"x\""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DROPQUOTES(c.in), c.out) << c.in;
}

// One separator of either kind is removed from the end, so "a//" keeps its first slash and "/"
// becomes empty.
TEST(Strings, DropSlash) {
  const TextCase cases[] = {
      {"C:\\hb\\", "C:\\hb"}, {"C:/hb/", "C:/hb"}, {"a//", "a/"}, {"a\\/", "a\\"},
      {"C:", "C:"},           {"", ""},            {"/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DROPSLASH(c.in), c.out) << c.in;
}

// A leading brace group is cut up to its first closing brace, and the space after it stays.
// Without a closing brace nothing is left; a group further on is not touched.
TEST(Strings, DropBr) {
  const TextCase cases[] = {
      {"{win}x.prg", "x.prg"}, {"{win", ""},       {"x{y}", "x{y}"},
      {"{a} b}c", " b}c"},     {"{}", ""},         {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DROPBR(c.in), c.out) << c.in;
}

TEST(Strings, PsTurnsSeparatorsIntoThePlatformOnes) {
  const Platform windows = Platform::Windows();
  const Platform unix = Platform::Unix();
  EXPECT_EQ(PS("src/sub/a.prg", windows), "src\\sub\\a.prg");
  // Separators are exchanged one for one, so a doubled slash becomes a doubled backslash and is
  // not merged.
  EXPECT_EQ(PS("a\\b//c", windows), "a\\b\\\\c");
  EXPECT_EQ(PS("src\\sub\\a.prg", unix), "src/sub/a.prg");
  EXPECT_EQ(PS("a/b\\\\", unix), "a/b//");
  EXPECT_EQ(PS("", unix), "");
}

}  // namespace
}  // namespace tolvex
