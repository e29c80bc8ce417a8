// The compilers' lists of what a compile read, as gcc (and ccache, distcc)
// and Harbour write them.
#include "engine/read_list.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/command_log.h"

namespace tolvex::testing {
namespace {

using Files = std::vector<std::string>;

struct MakeRulesCase {
  const char* name;
  const char* text;
  std::optional<Files> files;
};

class MakeRules : public ::testing::TestWithParam<MakeRulesCase> {};

TEST_P(MakeRules, GivesThePrerequisites) {
  EXPECT_EQ(ParseMakeRules(GetParam().text), GetParam().files);
}

// The names gcc 12 was given in the cases it wrote, one per escape: a blank,
// '#', '$', a backslash before a blank and before '#', a colon, two
// backslashes before a blank, a tab, a backslash before a letter.
const Files kAwkwardHeaders = {
    "inc/sp ace.h", "inc/ha#sh.h", "inc/dol$lar.h", "inc/bs\\ sp.h", "inc/bs\\#h.h",
    "inc/co:lon.h", "inc/bs2\\\\ sp.h", "inc/tab\tx.h", "inc/bs\\x.h"};

Files Joined(Files files, const Files& more) {
  files.insert(files.end(), more.begin(), more.end());
  return files;
}

INSTANTIATE_TEST_SUITE_P(
    ReadList, MakeRules,
    ::testing::Values(
        // What gcc 12 wrote for a source including kAwkwardHeaders.
        MakeRulesCase{
            "GccDependenciesOutput",
            R"(m.o: m.c inc/sp\ ace.h inc/ha\#sh.h inc/dol$$lar.h inc/bs\\\ sp.h \)" "\n"
            R"( inc/bs\\#h.h inc/co:lon.h inc/bs2\\\\\ sp.h inc/tab\)" "\t"
            R"(x.h inc/bs\x.h)" "\n",
            Joined({"m.c"}, kAwkwardHeaders)},
        MakeRulesCase{
            "GccMdMf",
            R"(m.o: m.c /usr/include/stdc-predef.h inc/sp\ ace.h inc/ha\#sh.h \)" "\n"
            R"( inc/dol$$lar.h inc/bs\\\ sp.h inc/bs\\#h.h inc/co:lon.h \)" "\n"
            R"( inc/bs2\\\\\ sp.h inc/tab\)" "\t"
            R"(x.h inc/bs\x.h)" "\n",
            Joined({"m.c", "/usr/include/stdc-predef.h"}, kAwkwardHeaders)},
        // -MP: a rule without prerequisites for each header.
        MakeRulesCase{"GccPhonyRules",
                      "q.o: q.c /usr/include/stdc-predef.h inc/sp\\ ace.h\n"
                      "/usr/include/stdc-predef.h:\n"
                      "inc/sp\\ ace.h:\n",
                      Files{"q.c", "/usr/include/stdc-predef.h", "inc/sp ace.h"}},
        // DEPENDENCIES_OUTPUT kept from an earlier compile: gcc appends.
        MakeRulesCase{"GccAppended",
                      "q.o: q.c inc/sp\\ ace.h\n"
                      "p.o: p.c inc/ha\\#sh.h inc/sp\\ ace.h\n",
                      Files{"q.c", "inc/sp ace.h", "p.c", "inc/ha#sh.h"}},
        MakeRulesCase{"OneLine", "m.o: m.c cfg.h sp\\ dir/sp.h cpathdir/cp.h macro.h\n",
                      Files{"m.c", "cfg.h", "sp dir/sp.h", "cpathdir/cp.h", "macro.h"}},
        MakeRulesCase{"ContinuedAfterAnEscapedTarget",
                      "obj\\ dir/m.o: m.c \\\n cfg.h \\\n sp\\ dir/sp.h\n",
                      Files{"m.c", "cfg.h", "sp dir/sp.h"}},
        // MinGW on Windows: drive colons, backslashes, CR LF.
        MakeRulesCase{"Windows", "C:\\obj\\m.o: m.c C:\\inc\\a\\ b.h \\\r\n x.h\r\n",
                      Files{"m.c", "C:\\inc\\a b.h", "x.h"}},
        // distcc names the object without its directory: the target is left out.
        MakeRulesCase{"OtherTarget", "m.o: obj/gcc/m.c\n", Files{"obj/gcc/m.c"}},
        // Escapes gcc does not write, read as ninja reads them.
        MakeRulesCase{"EscapedColons", R"(t: a\:b.h c\\:d.h)" "\n", Files{"a:b.h", R"(c\:d.h)"}},
        MakeRulesCase{"EvenBackslashesBeforeABlank", R"(t: a\\ b)" "\n", Files{R"(a\\)", "b"}},
        MakeRulesCase{"EvenBackslashesBeforeALineEnd", R"(t: a\\)" "\n", Files{R"(a\\)"}},
        MakeRulesCase{"NoPrerequisites", "t:\n", Files{}},
        MakeRulesCase{"CutShort", "m.o: m.c cfg.h", std::nullopt},
        MakeRulesCase{"CutShortAfterAContinuation", "m.o: m.c \\\n", std::nullopt},
        MakeRulesCase{"SecondRuleCutShort", "m.o: m.c\nn.o: n.c", std::nullopt},
        MakeRulesCase{"NoRule", "garbage\n", std::nullopt},
        MakeRulesCase{"Empty", "", std::nullopt}),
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
    ReadList, HarbourList,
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
