/*
 * Checks how the text of a failed link becomes messages for the user. The fixture writes small
 * archives into three library directories and describes the link in LinkClues. ExplainFailedLink
 * takes the linker's output with those clues and gives one line for each missing or doubly defined
 * function. FindInLibraries and SourceOfLinkModule, tested on their own at the end, answer the two
 * questions in such a line: which library holds a function, and which source an object came from.
 */
#include "toolchain/link_explanation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolchain/archive_images.h"
#include "util/temp_dir.h"

namespace tolvex {
namespace {

using testing::archive_images::GnuArchive;
using Lines = std::vector<std::string>;

// Harbour's library directory, a GUI library's and the project's
// libspath, each with its libraries; the objects of a project of three
// sources.
class LinkExplanation : public ::testing::Test {
 protected:
  LinkExplanation() {
    temp.Write("hb/lib/libhbrtl.a", GnuArchive({"HB_FUN_QOUT", "hb_vmInit"}));
    temp.Write("hb/lib/libhbhsx.a", GnuArchive({"HB_FUN_HS_CREATE", "HB_FUN_HS_OPEN"}));
    temp.Write("hb/lib/libhbct.a", GnuArchive({"HB_FUN_CHARMIX"}));
    // This names a function the tests expect to be defined nowhere, so a search that read files
    // other than libraries would be caught.
    temp.Write("hb/lib/notes.txt", "HB_FUN_ROUNDIT");
    temp.Write("hb/lib/libgtcgi.a", GnuArchive({"HB_FUN_HB_GT_CGI_DEFAULT"}));
    temp.Write("gui/lib/libwendix.a", GnuArchive({"HB_FUN_WD_WINDOW"}));
    // The same name as one of Harbour's: the link takes Harbour's.
    temp.Write("mine/libhbhsx.a", GnuArchive({"HB_FUN_MY_OWN"}));
    // HS_CREATE is in hbhsx as well, which comes earlier in the order, so this copy must not be
    // the one reported.
    temp.Write("mine/libmine.a", GnuArchive({"HB_FUN_MINE", "HB_FUN_HS_CREATE"}));
    // A library without a readable index must be passed over and not end the search.
    temp.Write("mine/libbroken.a", "!<arch>\nnot an index");
    // The order is the link's search order and decides between libraries that hold the same
    // function or have the same file name.
    clues.library_dirs = {temp.Path("hb/lib"), temp.Path("gui/lib"), temp.Path("mine")};
    clues.library_prefix = "lib";
    clues.library_suffix = ".a";
    // A library in this list that holds the missing function is reported as one the link names,
    // without advice to add it. hbvm has no file in the fixture, so a linked name need not be
    // found on the disk.
    clues.linked = {"hbvm", "hbrtl", "hbct"};
    clues.objects = {{"obj/gcc/main.o", "src/main.prg"},
                     {"obj/gcc/a.o", "a.prg"},
                     {"obj/gcc/util.o", "util.c"}};
    clues.separator = temp.dir().back();
  }

  // The messages quote the full path of a library, which changes with the temporary directory, so
  // the expected lines are put together with this.
  std::string Lib(const std::string& relative) const { return temp.Path(relative); }

  testing::TempDir temp;
  LinkClues clues;
};

// Two references to HS_CREATE from different objects give one line with both callers. An object in
// the clues appears as its source and an unknown one, b.o, under the linker's own name; a library
// member loses its directory. In a double definition the place the linker calls first comes first.
// A terminal library gets the advice gtlib= and not libs=. hb_vmInit lacks the HB_FUN_ prefix and
// gives no line, although a library holds it.
TEST_F(LinkExplanation, NamesEachFunctionItsCallersAndTheLibraryThatHoldsIt) {
  const struct {
    const char* what;
    std::string output;
    Lines want;
  } cases[] = {
      {"a library the default list leaves out",
       "/usr/bin/ld: obj/gcc/main.o:(.data.rel+0x30): undefined reference to `HB_FUN_HS_CREATE'\n"
       "/usr/bin/ld: obj/gcc/a.o:(.data.rel+0x30): undefined reference to `HB_FUN_HS_CREATE'\n"
       "collect2: error: ld returned 1 exit status\n",
       {"Error: missing function HS_CREATE(), called in src/main.prg and a.prg: library hbhsx "
        "holds it (" + Lib("hb/lib/libhbhsx.a") + "); add libs=hbhsx to the project, or -lhbhsx"}},
      {"a misspelt name, and one in libspath",
       "/usr/bin/ld: obj/gcc/main.o:(.data.rel+0x70): undefined reference to `HB_FUN_ROUNDIT'\n"
       "/usr/bin/ld: obj/gcc/util.o:(.data.rel+0x70): undefined reference to `HB_FUN_MINE'\n",
       {"Error: missing function ROUNDIT(), called in src/main.prg: defined nowhere",
        "Error: missing function MINE(), called in util.c: library mine holds it (" +
            Lib("mine/libmine.a") + "); add libs=mine to the project, or -lmine"}},
      {"the GUI library's, and one the link names already",
       "/usr/bin/ld: obj/gcc/a.o:(.data.rel+0x10): undefined reference to `HB_FUN_WD_WINDOW'\n"
       "/usr/bin/ld: obj/gcc/a.o:(.data.rel+0x20): undefined reference to `HB_FUN_CHARMIX'\n",
       {"Error: missing function WD_WINDOW(), called in a.prg: library wendix holds it (" +
            Lib("gui/lib/libwendix.a") + "); add libs=wendix to the project, or -lwendix",
        "Error: missing function CHARMIX(), called in a.prg: library hbct holds it (" +
            Lib("hb/lib/libhbct.a") + "), which the link names"}},
      {"a terminal library is chosen as one",
       "/usr/bin/ld: obj/gcc/main.o:(.data.rel+0x10): undefined reference to "
       "`HB_FUN_HB_GT_CGI_DEFAULT'\n",
       {"Error: missing function HB_GT_CGI_DEFAULT(), called in src/main.prg: library gtcgi "
        "holds it (" + Lib("hb/lib/libgtcgi.a") + "); add gtlib=gtcgi to the project, or -gtcgi"}},
      {"a library member of the same name later in the link is not taken",
       "/usr/bin/ld: obj/gcc/main.o:(.data.rel+0x70): undefined reference to `HB_FUN_MY_OWN'\n",
       {"Error: missing function MY_OWN(), called in src/main.prg: defined nowhere"}},
      {"a function defined twice, once in a library",
       "/usr/bin/ld: b.o: in function `HB_FUN_WHICH':\n"
       "b.c:(.text+0x36): multiple definition of `HB_FUN_WHICH'; obj/gcc/a.o:a.c:(.text+0x36): "
       "first defined here\n"
       "/usr/bin/ld: /hb/lib/libhbrtl.a(console.o): in function `HB_FUN_QOUT':\n"
       "console.c:(.text+0x430): multiple definition of `HB_FUN_QOUT'; obj/gcc/util.o:util.c:"
       "(.text+0x36): first defined here\n",
       {"Error: function WHICH() defined twice: in a.prg and in b.o",
        "Error: function QOUT() defined twice: in util.c and in libhbrtl.a(console.o)"}},
      {"the linker names an object by another path", 
       "/usr/bin/ld: /w/p/obj/gcc/a.o:(.data.rel+0x70): undefined reference to `HB_FUN_ROUNDIT'\n",
       {"Error: missing function ROUNDIT(), called in a.prg: defined nowhere"}},
      {"nothing of Harbour's",
       "/usr/bin/ld: cannot find -lwendix: No such file or directory\n"
       "/usr/bin/ld: main.o: undefined reference to `hb_vmInit'\n",
       {}},
  };
  for (const auto& c : cases) {
    // The whole list is compared, so an extra line fails as well as a missing one.
    EXPECT_EQ(ExplainFailedLink(c.output, clues), c.want) << c.what;
  }
}

// Borland's and Microsoft's libraries: "name.lib", names in any case, with
// a leading underscore on 32-bit symbols.
TEST_F(LinkExplanation, ReadsLibFilesByTheirNameWithoutAffixes) {
  temp.Write("win/HBHSX.LIB", GnuArchive({"_HB_FUN_HS_CREATE"}));
  // A copy is changed, so the Unix naming of the fixture stays as it was.
  LinkClues lib_clues = clues;
  lib_clues.library_dirs = {temp.Path("win")};
  lib_clues.library_prefix = "";
  lib_clues.library_suffix = ".lib";
  // The linked name is "hbhsx" and the file is HBHSX.LIB; folding the case lets the two count as
  // the same library.
  lib_clues.fold_case = true;
  lib_clues.linked = {"hbhsx"};
  lib_clues.objects = {{"obj\\bcc\\main.obj", "main.prg"}};
  // The linker gives an absolute path in capitals and ends its line with CR LF, while the clues
  // hold a relative path in small letters. The caller must still come out as main.prg.
  const std::string output =
      "Error: Unresolved external '_HB_FUN_HS_CREATE' referenced from C:\\P\\OBJ\\BCC\\MAIN.OBJ\r\n";
#ifdef _WIN32
  EXPECT_EQ(ExplainFailedLink(output, lib_clues),
            Lines({"Error: missing function HS_CREATE(), called in main.prg: library HBHSX holds "
                   "it (" + temp.Path("win/HBHSX.LIB") + "), which the link names"}));
#else
  // A file system that tells case apart lists no "*.lib" for "HBHSX.LIB".
  EXPECT_EQ(ExplainFailedLink(output, lib_clues),
            Lines({"Error: missing function HS_CREATE(), called in main.prg: defined nowhere"}));
#endif
}

TEST_F(LinkExplanation, FindsEachFunctionInTheFirstLibraryOfTheLinkOrder) {
  const auto found = FindInLibraries(clues, {"HS_CREATE", "MINE", "MY_OWN", "NONE"});
  // Two results for four names: NONE is in no library, and MY_OWN is only in the second
  // libhbhsx.a, which the first one hides.
  ASSERT_EQ(found.size(), 2u);
  // The name comes without prefix and suffix, in the form the advice libs=hbhsx needs.
  EXPECT_EQ(found.at("HS_CREATE").name, "hbhsx");
  EXPECT_EQ(found.at("HS_CREATE").file, Lib("hb/lib/libhbhsx.a"));
  EXPECT_EQ(found.at("MINE").file, Lib("mine/libmine.a"));
}

// The module is compared with the objects more loosely step by step. "./obj/main.o" and the form
// with a backslash still mean the same object, "/w/obj/rep.o" agrees with "rep.o" in the file
// name, and "TOOLS.OBJ" agrees with "tools.o" only in the stem and without regard to case. What
// matches nothing is given back without its directory, and a library member keeps the library's
// name in front.
TEST(LinkModuleSource, TheObjectThenItsFileNameThenTheStem) {
  LinkClues clues;
  clues.objects = {{"obj/main.o", "src/main.prg"}, {"obj/tools.o", "tools.c"},
                   {"rep.o", "Rep.PRG"}};
  const struct {
    const char* module;
    const char* source;
  } rows[] = {
      {"obj/main.o", "src/main.prg"},  {"./obj/main.o", "src/main.prg"},
      {"obj\\main.o", "src/main.prg"}, {"C:\\P\\OBJ\\TOOLS.OBJ", "tools.c"},
      {"/w/obj/rep.o", "Rep.PRG"},     {"/hb/lib/libhbrtl.a(console.o)", "libhbrtl.a(console.o)"},
      {"other.o", "other.o"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(SourceOfLinkModule(row.module, clues), row.source) << row.module;
  }
}

}  // namespace
}  // namespace tolvex
