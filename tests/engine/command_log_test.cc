// The command log read back as written, and read tolerantly: what cannot
// be read is left out, never an error.
#include "engine/command_log.h"

#include <gtest/gtest.h>

#include <optional>

namespace tolvex::testing {
namespace {

const char kFirst[] = "# tolvex command log 1\n";

TEST(CommandLog, ReadsBackWhatItWroteWhateverTheCommandHolds) {
  CommandLog log;
  log.Record("obj/a.o", {"gcc -c\t-DX=\"a\\b\"\n-o obj/a.o a.c", std::nullopt, {}});
  log.Record("b.c", {"harbour b.prg", 1234, {{"v.ch", false}, {"std\t.ch", true}}});
  EXPECT_TRUE(log.changed());
  const std::string text = log.Serialize();
  EXPECT_EQ(text, std::string(kFirst) +
                      "b.c\tharbour b.prg\t1234\t\"v.ch\t<std\\t.ch\n"
                      "obj/a.o\tgcc -c\\t-DX=\"a\\\\b\"\\n-o obj/a.o a.c\n");
  CommandLog again;
  again.Parse(text);
  EXPECT_FALSE(again.changed());
  ASSERT_NE(again.Find("obj/a.o"), nullptr);
  EXPECT_EQ(again.Find("obj/a.o")->command, "gcc -c\t-DX=\"a\\b\"\n-o obj/a.o a.c");
  EXPECT_EQ(again.Find("obj/a.o")->source_time, std::nullopt);
  ASSERT_NE(again.Find("b.c"), nullptr);
  EXPECT_EQ(*again.Find("b.c"), *log.Find("b.c"));
  EXPECT_EQ(again.Serialize(), text);
}

TEST(CommandLog, RecordingTheSameEntryChangesNothing) {
  CommandLog log;
  log.Parse(std::string(kFirst) + "a.o\tgcc a.c\t5\t\"a.h\n");
  log.Record("a.o", {"gcc a.c", 5, {{"a.h", false}}});
  log.Forget("b.o");
  EXPECT_FALSE(log.changed());
  log.Record("a.o", {"gcc a.c", 6, {{"a.h", false}}});
  EXPECT_TRUE(log.changed());
  log.MarkSaved();
  log.Forget("a.o");
  EXPECT_TRUE(log.changed());
  EXPECT_EQ(log.Find("a.o"), nullptr);
}

struct DamageCase {
  const char* name;
  std::string text;
  std::vector<std::string> known;  // targets with an entry
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedLog : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedLog, KeepsOnlyWhatItCanRead) {
  CommandLog log;
  log.Parse(GetParam().text);
  std::vector<std::string> known;
  for (const char* target : {"a.o", "b.o", "c.o"}) {
    if (log.Find(target)) known.push_back(target);
  }
  EXPECT_EQ(known, GetParam().known);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedLog,
    ::testing::Values(
        DamageCase{"Empty", "", {}},
        DamageCase{"Foreign", "a.o\tgcc a.c\nb.o\tgcc b.c\n", {}},
        DamageCase{"OtherVersion", "# tolvex command log 2\na.o\tgcc a.c\n", {}},
        DamageCase{"CutShort", std::string(kFirst) + "a.o\tgcc a.c\nb.o\tgcc b", {"a.o"}},
        DamageCase{"BadEscape", std::string(kFirst) + "a.o\tgcc \\q a.c\nb.o\tgcc b.c\n", {"b.o"}},
        DamageCase{"BadIncludes",
                   std::string(kFirst) + "a.o\tgcc a.c\tsoon\nb.o\tgcc b.c\t1\tb.h\n"
                                         "c.o\tgcc c.c\t1\t\"c.h\t<d.h\n",
                   {"c.o"}},
        DamageCase{"Garbage", std::string(kFirst) + "\x01\xff\n\n\tno target\nc.o\tgcc c.c\n",
                   {"c.o"}},
        // A target alone takes the entry away, also after a line cut short.
        DamageCase{"Forgotten",
                   std::string(kFirst) + "a.o\tgcc a.c\nb.o\tgcc b.c\nc.o\tgcc" +
                       CommandLog::ForgetLine("a.o") + CommandLog::ForgetLine("c.o"),
                   {"b.o"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolvex::testing
