// The compilers' lists of what a compile read, as gcc (and ccache, distcc)
// and Harbour write them.
#include "engine/read_list.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/command_log.h"

namespace tolvex::testing {
namespace {

using Files = std::vector<std::string>;

struct MakeRuleCase {
  const char* name;
  const char* text;
  std::optional<Files> files;
};

class MakeRule : public ::testing::TestWithParam<MakeRuleCase> {};

TEST_P(MakeRule, GivesThePrerequisites) { EXPECT_EQ(ParseMakeRule(GetParam().text), GetParam().files); }

INSTANTIATE_TEST_SUITE_P(
    Cases, MakeRule,
    ::testing::Values(
        // DEPENDENCIES_OUTPUT, as gcc 12 writes it for a forced, a CPATH and
        // a macro-named header.
        MakeRuleCase{"OneLine", "m.o: m.c cfg.h sp\\ dir/sp.h cpathdir/cp.h macro.h\n",
                     Files{"m.c", "cfg.h", "sp dir/sp.h", "cpathdir/cp.h", "macro.h"}},
        // -MD -MF: continued lines, an escaped target.
        MakeRuleCase{"Continued",
                     "obj\\ dir/m.o: m.c /usr/include/stdc-predef.h \\\n cfg.h \\\n sp\\ dir/sp.h\n",
                     Files{"m.c", "/usr/include/stdc-predef.h", "cfg.h", "sp dir/sp.h"}},
        MakeRuleCase{"Escapes", "o.o: o.c odd/a$$b.h odd/c\\#d.h odd/e:f.h odd/g\\h.h\n",
                     Files{"o.c", "odd/a$b.h", "odd/c#d.h", "odd/e:f.h", "odd/g\\h.h"}},
        // MinGW on Windows: drive colons, backslashes, CR LF.
        MakeRuleCase{"Windows", "C:\\obj\\m.o: m.c C:\\inc\\a\\ b.h \\\r\n x.h\r\n",
                     Files{"m.c", "C:\\inc\\a b.h", "x.h"}},
        // distcc names the object without its directory: the target is left out.
        MakeRuleCase{"OtherTarget", "m.o: obj/gcc/m.c\n", Files{"obj/gcc/m.c"}},
        MakeRuleCase{"BackslashesBeforeABlank", "t: a\\\\ b\n", Files{"a\\", "b"}},
        MakeRuleCase{"OnlyTheFirstRule", "t: a\nb: c\n", Files{"a"}},
        MakeRuleCase{"NoPrerequisites", "t:\n", Files{}},
        MakeRuleCase{"CutShort", "m.o: m.c cfg.h", std::nullopt},
        MakeRuleCase{"NoRule", "garbage\n", std::nullopt},
        MakeRuleCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct HarbourListCase {
  const char* name;
  const char* text;
  std::optional<Files> files;
};

class HarbourList : public ::testing::TestWithParam<HarbourListCase> {};

TEST_P(HarbourList, GivesTheFilesThatExist) {
  const std::set<std::string> there = {"rules.ch", "src dir/main.prg", "inc/inc.ch",
                                       "/hb/include/box.ch", "msg.txt", "C:\\hb\\include\\box.ch",
                                       "main.prg"};
  EXPECT_EQ(ParseHarbourList(GetParam().text,
                             [&](const std::string& file) { return there.count(file) > 0; }),
            GetParam().files);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HarbourList,
    ::testing::Values(
        HarbourListCase{"BlanksInNames",
                        "obj/main.c: rules.ch src dir/main.prg inc/inc.ch /hb/include/box.ch msg.txt\n",
                        Files{"rules.ch", "src dir/main.prg", "inc/inc.ch", "/hb/include/box.ch",
                              "msg.txt"}},
        HarbourListCase{"Windows", "obj\\mingw\\main.c: main.prg C:\\hb\\include\\box.ch\r\n",
                        Files{"main.prg", "C:\\hb\\include\\box.ch"}},
        HarbourListCase{"ANameThatIsGone", "obj/main.c: main.prg gone.ch\n", std::nullopt},
        HarbourListCase{"CutShort", "obj/main.c: main.prg", std::nullopt},
        HarbourListCase{"TwoLines", "obj/main.c: main.prg\nOLD\n", std::nullopt},
        HarbourListCase{"NoTarget", "main.prg\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// An entry whose headers are the compiler's list says so in its line, and
// reads back as such; a log reader that knows no such mark drops the line.
TEST(CommandLogList, AListedEntryReadsBack) {
  CommandLog log;
  CommandLog::Entry entry{"gcc -c m.c", 0xab, {50, 7}, os::FileStamp{12, 3}, {},
                          {{"cfg.h", {6, 1}}, {"never.h", {-1, 18446744073709551615u}}}, true,
                          0x1f};
  log.Record("m.o", entry);
  const std::string text = log.Serialize();
  EXPECT_EQ(text, "# tolvex command log 2\n"
                  "m.o\tgcc -c m.c\tab\t50:7\t12:3\t!1f\t@6:1:cfg.h\t@-1:18446744073709551615:never.h\n");
  CommandLog again;
  ASSERT_TRUE(again.Parse(text));
  ASSERT_NE(again.Find("m.o"), nullptr);
  EXPECT_EQ(*again.Find("m.o"), entry);
}

}  // namespace
}  // namespace tolvex::testing
