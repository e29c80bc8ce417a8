#include "util/strings.h"

#include <gtest/gtest.h>

#include "config/platform.h"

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
  EXPECT_FALSE(IsEmpty("\v"));
}

TEST(Strings, CaseChangesOnlyAsciiLetters) {
  EXPECT_EQ(Lower("AbC-\xC4Z"), "abc-\xC4z");
  EXPECT_EQ(Upper("aBc-\xE4z"), "ABC-\xE4Z");
}

TEST(Strings, Trims) {
  EXPECT_EQ(TrimLeft(" \t\r\nx y \n"), "x y \n");
  EXPECT_EQ(TrimRight(" x y \t\r\n"), " x y");
  EXPECT_EQ(Trim(" \tx\r\n"), "x");
  EXPECT_EQ(Trim(" \t "), "");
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
  EXPECT_EQ(FindIgnoreCase("ErRoR error", "error", 1), 6u);
  EXPECT_EQ(FindIgnoreCase("erro", "error"), npos);
  EXPECT_EQ(FindIgnoreCase("", "error"), npos);
  EXPECT_EQ(FindIgnoreCase("\xC9rror", "error"), npos);  // no case folding beyond ASCII
  EXPECT_EQ(FindIgnoreCase("abc", "c", 3), npos);
}

TEST(Strings, ReplaceAllDoesNotRescanInsertedText) {
  EXPECT_EQ(ReplaceAll("{f} {f}", "{f}", "a{f}"), "a{f} a{f}");
  EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
}

TEST(Strings, SplitKeepsOrSkipsEmptyPieces) {
  EXPECT_EQ(Split("a,,b,", ','), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(Split("", ','), (std::vector<std::string>{""}));
  EXPECT_EQ(SplitNonEmpty(" a  b ", ' '), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(SplitNonEmpty("", ' ').empty());
}

TEST(Strings, DropQuotes) {
  const TextCase cases[] = {
      {"\"a b\"", "a b"}, {"\"\"", ""},    {"\"", ""},         {"\"abc", "\"abc"},
      {"abc\"", "abc\""}, {"'a'", "'a'"},  {"a\"b\"c", "a\"b\"c"}, {"\"\"x\"\"", "\"x\""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DROPQUOTES(c.in), c.out) << c.in;
}

TEST(Strings, DropSlash) {
  const TextCase cases[] = {
      {"C:\\hb\\", "C:\\hb"}, {"C:/hb/", "C:/hb"}, {"a//", "a/"}, {"a\\/", "a\\"},
      {"C:", "C:"},           {"", ""},            {"/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DROPSLASH(c.in), c.out) << c.in;
}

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
  EXPECT_EQ(PS("a\\b//c", windows), "a\\b\\\\c");
  EXPECT_EQ(PS("src\\sub\\a.prg", unix), "src/sub/a.prg");
  EXPECT_EQ(PS("a/b\\\\", unix), "a/b//");
  EXPECT_EQ(PS("", unix), "");
}

}  // namespace
}  // namespace tolvex
