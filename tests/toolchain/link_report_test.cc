/*
 * Runs sample linker messages through ParseLinkerOutput and compares the resulting report with the
 * functions expected in it. One table drives two tests: the first checks the missing and doubled
 * lists, the second feeds the parser each beginning of the same texts. The other tests call two
 * helpers directly: SourceOfModule, which leads from a module to the name of a source, and
 * HarbourFunctionOf, which takes a function name out of a linker symbol. The tests share only
 * constant data, so they can run in any order.
 */
#include "toolchain/link_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvex {
namespace {

using Modules = std::vector<std::string>;

// One function that the report should hold. Names, modules and their order are compared exactly,
// so a parser that sorts its lists differently fails.
struct Expected {
  // The bare name: both HB_FUN_X and _HB_FUN_X in a message are expected as X.
  std::string name;
  // Modules spelled as in the message, with its case and path separators, each listed once. For a
  // doubled function the module with the first definition leads, although GNU ld's message starts
  // with the later one.
  Modules modules;
};

// One linker's text and the two lists that must come out of it.
struct Case {
  const char* what;
  // Lines end in LF or CR LF. Some messages make sense only with a neighbouring line: after "b.o:
  // in function" comes "b.c:(.text+0x36): multiple definition", so b.o has to be remembered from
  // the line before.
  const char* output;
  // In order of first mention. In the second row HS_CREATE is reported from main.o, c.o and main.o
  // again, which makes one entry with the modules main.o and c.o.
  std::vector<Expected> missing;
  // A library member counts as a module together with its archive, as in
  // "/hb/lib/libhbrtl.a(console.o)".
  std::vector<Expected> doubled;
};

// Outputs of real links (gcc 12 / GNU ld 2.40, MinGW-w64 ld 2.40, gold,
// lld 14) and of Microsoft's and Borland's linkers in their usual wording.
const Case kCases[] = {
    {"GNU ld: a missing library and a misspelt name",
     "/usr/bin/ld: obj/main.o:(.data.rel+0x30): undefined reference to `HB_FUN_HS_CREATE'\n"
     "/usr/bin/ld: obj/main.o:(.data.rel+0x70): undefined reference to `HB_FUN_ROUNDIT'\n"
     "collect2: error: ld returned 1 exit status\n",
     {{"HS_CREATE", {"obj/main.o"}}, {"ROUNDIT", {"obj/main.o"}}},
     {}},
    {"GNU ld: a duplicate, then one missing function called twice",
     "/usr/bin/ld: b.o: in function `HB_FUN_WHICH':\n"
     "b.c:(.text+0x36): multiple definition of `HB_FUN_WHICH'; a.o:a.c:(.text+0x36): first "
     "defined here\n"
     "/usr/bin/ld: main.o:(.data.rel+0x30): undefined reference to `HB_FUN_HS_CREATE'\n"
     "/usr/bin/ld: c.o:(.data.rel+0x30): undefined reference to `HB_FUN_HS_CREATE'\n"
     "/usr/bin/ld: main.o:(.data.rel+0x90): undefined reference to `HB_FUN_HS_CREATE'\n",
     {{"HS_CREATE", {"main.o", "c.o"}}},
     {{"WHICH", {"a.o", "b.o"}}}},
    {"GNU ld with debug information: source lines under the object's line",
     "/usr/bin/ld: g/b.o: in function `HB_FUN_WHICH':\n"
     "/w/b.c:26: multiple definition of `HB_FUN_WHICH'; g/a.o:/w/a.c:26: first defined here\n"
     "/usr/bin/ld: obj/c.o: in function `HB_FUN_CFUNC':\n"
     "/w/c.prg:6: undefined reference to `HB_FUN_MISSINGC'\n"
     "/usr/bin/ld: obj/c.o:(.data.rel+0x30): undefined reference to `HB_FUN_HS_CREATE'\n",
     {{"MISSINGC", {"obj/c.o"}}, {"HS_CREATE", {"obj/c.o"}}},
     {{"WHICH", {"g/a.o", "g/b.o"}}}},
    {"GNU ld: a library member defines it too",
     "/usr/bin/ld: /hb/lib/libhbrtl.a(console.o): in function `HB_FUN_QQOUT':\n"
     "console.c:(.text+0x430): multiple definition of `HB_FUN_QQOUT'; d.o:d.c:(.text+0x36): "
     "first defined here\n",
     {},
     {{"QQOUT", {"d.o", "/hb/lib/libhbrtl.a(console.o)"}}}},
    {"MinGW ld, Windows paths, CR LF",
     "C:/mingw64/bin/../lib/gcc/x86_64-w64-mingw32/12/../../../../x86_64-w64-mingw32/bin/"
     "ld.exe: obj\\main.o:main.c:(.data+0x30): undefined reference to `HB_FUN_HS_CREATE'\r\n"
     "/usr/bin/x86_64-w64-mingw32-ld: obj/b.o:b.c:(.text+0x3e): multiple definition of "
     "`HB_FUN_WHICH'; obj/a.o:a.c:(.text+0x3e): first defined here\r\n"
     "C:\\hb\\bin\\ld.exe: C:\\p\\x.o:x.c:(.data+0x10): undefined reference to `HB_FUN_X'\r\n",
     {{"HS_CREATE", {"obj\\main.o"}}, {"X", {"C:\\p\\x.o"}}},
     {{"WHICH", {"obj/a.o", "obj/b.o"}}}},
    {"older GNU ld: first definition on a line of its own",
     "main.o: In function `HB_FUN_MAIN':\n"
     "main.c:(.text+0x5): undefined reference to `HB_FUN_X'\n"
     "b.o:b.c:(.text+0x0): multiple definition of `HB_FUN_W'\n"
     "a.o:a.c:(.text+0x0): first defined here\n",
     {{"X", {"main.o"}}},
     {{"W", {"a.o", "b.o"}}}},
    {"gold",
     "/usr/bin/ld.gold: error: b.o: multiple definition of 'HB_FUN_WHICH'\n"
     "/usr/bin/ld.gold: a.o: previous definition here\n"
     "obj/main.o:main.c:symbols_table: error: undefined reference to 'HB_FUN_HS_CREATE'\n"
     "/w/c.prg:6: error: undefined reference to 'HB_FUN_MISSINGC'\n",
     {{"HS_CREATE", {"obj/main.o"}}, {"MISSINGC", {"/w/c.prg"}}},
     {{"WHICH", {"a.o", "b.o"}}}},
    {"lld",
     "ld.lld: error: undefined symbol: HB_FUN_HS_CREATE\n"
     ">>> referenced by main.c\n"
     ">>>               obj/main.o:(symbols_table)\n"
     ">>> referenced by c.c\n"
     ">>>               obj/c.o:(symbols_table)\n"
     "\n"
     "ld.lld: error: undefined symbol: HB_FUN_MISSINGC\n"
     ">>> referenced by c.prg:6 (/w/c.prg:6)\n"
     ">>>               obj/c.o:(HB_FUN_CFUNC)\n"
     "ld.lld: error: duplicate symbol: HB_FUN_WHICH\n"
     ">>> defined at a.c\n"
     ">>>            a.o:(HB_FUN_WHICH)\n"
     ">>> defined at b.c\n"
     ">>>            b.o:(.text+0x36)\n",
     {{"HS_CREATE", {"obj/main.o", "obj/c.o"}}, {"MISSINGC", {"obj/c.o"}}},
     {{"WHICH", {"a.o", "b.o"}}}},
    {"Microsoft link, 64-bit names",
     "main.obj : error LNK2001: unresolved external symbol HB_FUN_HS_CREATE\r\n"
     "c.obj : error LNK2019: unresolved external symbol HB_FUN_MISSINGC referenced in function "
     "HB_FUN_CFUNC\r\n"
     "b.obj : error LNK2005: HB_FUN_WHICH already defined in a.obj\r\n"
     "hbrtl.lib(console.obj) : error LNK2005: HB_FUN_QQOUT already defined in d.obj\r\n"
     "main.exe : fatal error LNK1120: 2 unresolved externals\r\n",
     {{"HS_CREATE", {"main.obj"}}, {"MISSINGC", {"c.obj"}}},
     {{"WHICH", {"a.obj", "b.obj"}}, {"QQOUT", {"d.obj", "hbrtl.lib(console.obj)"}}}},
    {"Microsoft link, 32-bit names, another language",
     "main.obj : error LNK2001: Nicht aufgel\xC3\xB6stes externes Symbol \"_HB_FUN_X\".\r\n"
     "b.obj : error LNK2005: \"_HB_FUN_W\" ist bereits in a.obj definiert.\r\n",
     {{"X", {"main.obj"}}},
     {{"W", {"a.obj", "b.obj"}}}},
    {"Borland ilink32",
     "Turbo Incremental Link 5.00 Copyright (c) 1997, 2000 Borland\r\n"
     "Error: Unresolved external '_HB_FUN_HS_CREATE' referenced from C:\\P\\OBJ\\MAIN.OBJ\r\n"
     "Error: Unresolved external '_HB_FUN_ROUNDIT' referenced from module main.c\r\n"
     "Warning: Public symbol '_HB_FUN_WHICH' defined in both module C:\\P\\A.OBJ and "
     "C:\\P\\B.OBJ\r\n",
     {{"HS_CREATE", {"C:\\P\\OBJ\\MAIN.OBJ"}}, {"ROUNDIT", {"main.c"}}},
     {{"WHICH", {"C:\\P\\A.OBJ", "C:\\P\\B.OBJ"}}}},
    {"symbols that are not Harbour functions, and no error at all",
     "/usr/bin/ld: main.o: in function `main':\n"
     "main.c:(.text+0x5): undefined reference to `hb_vmInit'\n"
     "x.obj : error LNK2001: unresolved external symbol _printf\n"
     "Error: Unresolved external '_pcre_exec' referenced from X.OBJ\n"
     "Linking main done\n",
     {},
     {}},
};

// Returns void because ASSERT_EQ leaves the function with a plain return. That ends only this
// helper, so after a mismatch in the missing list the caller still checks the doubled one.
void ExpectFunctions(const std::vector<LinkFunction>& got, const std::vector<Expected>& want) {
  // Has to stop here on a difference: the loop runs to the size of got, and a longer got would
  // index past the end of want.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].name, want[i].name);
    // Adds the function's name, since two differing module lists alone would not tell which entry
    // failed.
    EXPECT_EQ(got[i].modules, want[i].modules) << got[i].name;
  }
}

TEST(LinkReport, ReadsEveryLinkersWording) {
  for (const Case& c : kCases) {
    // Failures inside ExpectFunctions point at the helper's own lines, the same for each row, so
    // the trace is what names the row.
    SCOPED_TRACE(c.what);
    const LinkReport report = ParseLinkerOutput(c.output);
    ExpectFunctions(report.missing, c.missing);
    ExpectFunctions(report.doubled, c.doubled);
    // An empty missing list is not enough for empty(): in the row with the library member nothing
    // is missing, but QQOUT is doubled, so false is expected.
    EXPECT_EQ(report.empty(), c.missing.empty() && c.doubled.empty());
  }
}

// The reports are ignored; the test passes if the parser returns from each call. The cuts fall
// inside quoted names, inside paths and between CR and LF, where a search for the next delimiter
// finds nothing.
TEST(LinkReport, CutOutputGivesNoCrash) {
  for (const Case& c : kCases) {
    const std::string output = c.output;
    // The upper bound is included so that the whole text is tried too: a text of 3 bytes is cut at
    // 0, 1, 2 and 3.
    for (std::size_t length = 0; length <= output.size(); ++length) {
      // The view ends at the cut while the bytes of output go on behind it, so the parser has to
      // go by the view's size and cannot count on a terminating zero there.
      ParseLinkerOutput(std::string_view(output).substr(0, length));
    }
  }
}

// A module and a source match when their names agree without directory, extension and letter case.
// The answer is spelled as in the list: "rep.obj" gives "Rep.PRG".
TEST(LinkReport, NamesTheSourceOfAModule) {
  // Two sources share the name main, with the .c file first. The rows expect src/main.prg, so the
  // .prg file wins whatever its place in the list.
  const std::vector<std::string> sources = {"src/main.c", "src/main.prg", "tools.c", "Rep.PRG"};
  const struct {
    const char* module;
    // Without a match this is the module's own name after its last separator: "/w/c.prg" gives
    // "c.prg", and a library member keeps its archive's name. An empty module gives an empty name.
    const char* source;
  } rows[] = {
      {"obj/main.o", "src/main.prg"},
      {"obj\\main.o", "src/main.prg"},
      {"MAIN.OBJ", "src/main.prg"},
      {"C:\\P\\OBJ\\TOOLS.OBJ", "tools.c"},
      {"rep.obj", "Rep.PRG"},
      {"/w/c.prg", "c.prg"},
      {"/hb/lib/libhbrtl.a(console.o)", "libhbrtl.a(console.o)"},
      {"other.o", "other.o"},
      {"", ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(SourceOfModule(row.module, sources), row.source) << row.module;
  }
}

// A symbol that is not a Harbour function gives nullopt, which keeps names such as hb_vmInit out
// of the reports above.
TEST(LinkReport, NamesHarbourFunctions) {
  EXPECT_EQ(HarbourFunctionOf("HB_FUN_HS_CREATE"), "HS_CREATE");
  // One leading underscore, as 32-bit linkers show it, is dropped before the prefix is compared.
  EXPECT_EQ(HarbourFunctionOf("_HB_FUN_HS_CREATE"), "HS_CREATE");
  // The prefix with nothing after it names no function, so the result is nullopt and not an empty
  // name.
  EXPECT_EQ(HarbourFunctionOf("HB_FUN_"), std::nullopt);
  EXPECT_EQ(HarbourFunctionOf("hb_hsxCreate"), std::nullopt);
  // The prefix counts only at the start, after at most that one underscore. Searching for it
  // anywhere in the symbol would wrongly give X here.
  EXPECT_EQ(HarbourFunctionOf("__imp_HB_FUN_X"), std::nullopt);
}

}  // namespace
}  // namespace tolvex
