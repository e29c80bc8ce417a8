// The command log read back as written, and read tolerantly: what cannot
// be read is left out, never an error.
#include "engine/command_log.h"

#include <gtest/gtest.h>

#include <optional>

namespace tolvex::testing {
namespace {

// The reader wants this exact first line: the OtherVersion case below differs in its number and
// yields no entry, though such a text would otherwise hold lines to read.
const char kFirst[] = "# tolvex command log 2\n";

// Fills the fields the tests don't vary with fixed values, so that expected lines can be spelled
// out: 0xab is written in hex as ab, {50, 7} as 50:7, and a source left out as a dash.
CommandLog::Entry Made(std::string command, std::optional<os::FileStamp> source = std::nullopt,
                       std::vector<IncludeLine> includes = {},
                       std::vector<HeaderStamp> headers = {}) {
  // The values go by position, so they must follow the order of Entry's members. The last two
  // leave no field in the lines expected below.
  return {std::move(command), 0xab, {50, 7}, source, std::move(includes), std::move(headers),
          false, std::nullopt};
}

TEST(CommandLog, ReadsBackWhatItWroteWhateverTheCommandAndPathsHold) {
  CommandLog log;
  // Tab and newline separate fields and lines, so inside the command they must come out as
  // backslash escapes, and the backslash itself doubled; the quote stays as it is.
  log.Record("obj/a.o", Made("gcc -c\t-DX=\"a\\b\"\n-o obj/a.o a.c"));
  // One include of each written form: quoted, angled, and one without a name, which becomes a
  // question mark. The colon in a:b is not escaped, so a header's path has to be all that follows
  // the second colon.
  log.Record("b.c", Made("harbour b.prg", os::FileStamp{1234, 9},
                         {{"v.ch", false}, {"std\t.ch", true}, {"", false}},
                         {{"inc/v.ch", {-5, 0}}, {"a:b\\c.ch", {6, 1}}}));
  const std::string text = log.Serialize();
  // b.c was recorded last but stands first: the text does not follow the order of recording.
  EXPECT_EQ(text, std::string(kFirst) +
                      "b.c\tharbour b.prg\tab\t50:7\t1234:9\t\"v.ch\t<std\\t.ch\t?"
                      "\t@-5:0:inc/v.ch\t@6:1:a:b\\\\c.ch\n"
                      "obj/a.o\tgcc -c\\t-DX=\"a\\\\b\"\\n-o obj/a.o a.c\tab\t50:7\t-\n");
  CommandLog again;
  EXPECT_TRUE(again.Parse(text));
  ASSERT_NE(again.Find("obj/a.o"), nullptr);
  EXPECT_EQ(*again.Find("obj/a.o"), *log.Find("obj/a.o"));
  ASSERT_NE(again.Find("b.c"), nullptr);
  EXPECT_EQ(*again.Find("b.c"), *log.Find("b.c"));
  EXPECT_EQ(again.Serialize(), text);
  // The heading line is not counted, only the two entries.
  EXPECT_EQ(again.lines_read(), 2u);
}

// Appended lines count as the file's lines; the last one of a target wins.
TEST(CommandLog, TheLastLineOfATargetWins) {
  CommandLog log;
  const std::string text = std::string(kFirst) + CommandLog::EntryLine("a.o", Made("gcc a.c")) +
                           CommandLog::ForgetLine("a.o") +
                           CommandLog::EntryLine("a.o", Made("gcc -O2 a.c"));
  EXPECT_TRUE(log.Parse(text));
  ASSERT_NE(log.Find("a.o"), nullptr);
  EXPECT_EQ(log.Find("a.o")->command, "gcc -O2 a.c");
  EXPECT_EQ(log.size(), 1u);
  // Entry, forget line and entry make three lines for one live target, so this count can exceed
  // size().
  EXPECT_EQ(log.lines_read(), 3u);
}

struct DamageCase {
  const char* name;
  std::string text;
  // Listed in the order a.o, b.o, c.o, since the test compares whole vectors.
  std::vector<std::string> known;  // targets with an entry
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedLog : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedLog, KeepsOnlyWhatItCanRead) {
  CommandLog log;
  log.Parse(GetParam().text);
  std::vector<std::string> known;
  // Only these three names are looked up: an entry wrongly kept under another target would go
  // unnoticed.
  for (const char* target : {"a.o", "b.o", "c.o"}) {
    if (log.Find(target)) known.push_back(target);
  }
  EXPECT_EQ(known, GetParam().known);
}

// In BadFields, b.o falls because b.h bears no mark of an include or header. In StampLimits,
// 18446744073709551615 is the largest unsigned 64-bit number and is kept, while one more loses the
// line. In Forgotten, a.o can go only if the forget line brings its own line break, or it would
// run on into the cut c.o line.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedLog,
    ::testing::Values(
        DamageCase{"Empty", "", {}},
        DamageCase{"Foreign", "a.o\tgcc a.c\nb.o\tgcc b.c\n", {}},
        DamageCase{"OtherVersion", "# tolvex command log 1\na.o\tgcc a.c\n", {}},
        DamageCase{"CutShort", std::string(kFirst) + "a.o\tgcc a.c\t0\t1:2\t-\nb.o\tgcc b\t0",
                   {"a.o"}},
        DamageCase{"BadEscape",
                   std::string(kFirst) + "a.o\tgcc \\q a.c\t0\t1:2\t-\nb.o\tgcc b.c\t0\t1:2\t-\n",
                   {"b.o"}},
        DamageCase{"BadFields",
                   std::string(kFirst) + "a.o\tgcc a.c\tsoon\t1:2\t-\n"
                                         "b.o\tgcc b.c\t0\t1:2\t3:4\tb.h\n"
                                         "c.o\tgcc c.c\t0\t1:2\t3:4\t\"c.h\t<d.h\t@5:6:c.h\n",
                   {"c.o"}},
        DamageCase{"BadStamps",
                   std::string(kFirst) + "a.o\tgcc a.c\t0\t1\t-\n"
                                         "b.o\tgcc b.c\t0\t1:2\t3:4\t@5:c.h\n"
                                         "c.o\tgcc c.c\t0\t1:2\t3:x\n",
                   {}},
        // Numbers too large for a stamp, or signed as the writer never
        // signs them, are damage; the largest ones it writes are not.
        DamageCase{"StampLimits",
                   std::string(kFirst) + "a.o\tgcc a.c\t0\t99999999999999999999:2\t-\n"
                                         "b.o\tgcc b.c\t0\t+1:2\t-\n"
                                         "b.o\tgcc b.c\t0\t1:18446744073709551616\t-\n"
                                         "c.o\tgcc c.c\t0\t9223372036854775807:"
                                         "18446744073709551615\t-7:3\t!\t@-9:0:c.h\n",
                   {"c.o"}},
        DamageCase{"TooFewFields", std::string(kFirst) + "a.o\tgcc a.c\t0\t1:2\n", {}},
        DamageCase{"Garbage",
                   std::string(kFirst) + "\x01\xff\n\n\tno target\nc.o\tgcc c.c\t0\t1:2\t-\n",
                   {"c.o"}},
        // A target alone takes the entry away, also after a line cut short.
        DamageCase{"Forgotten",
                   std::string(kFirst) + "a.o\tgcc a.c\t0\t1:2\t-\nb.o\tgcc b.c\t0\t1:2\t-\nc.o\tgcc" +
                       CommandLog::ForgetLine("a.o") + CommandLog::ForgetLine("c.o"),
                   {"b.o"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolvex::testing
