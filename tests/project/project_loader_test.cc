// Project texts against the loaded project: lines, conditions, options,
// variables, compiler and GUI library choice, and failures with their bytes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "project/loader_fixture.h"
#include "toolchain/compiler.h"

namespace tolvex {
namespace {

using testing::Files;
using testing::Loader;

struct FilesCase {
  std::vector<std::string> lines;
  std::string files;
};

// Windows, the compiler bcc passed in, the keyword debug given.
TEST(ProjectLoader, LinesGiveTheseEntries) {
  // Conditions are case-sensitive, and all of them on a line must hold. # starts a comment only
  // ahead of any condition, so {win}#x is a file. The first space ends the name; a tab at the end
  // of a name stays in it. Variables expand in flags but not in names: a.c $O -g gives -O2 -g,
  // while $O.c stays. A blank inside the part before the = makes $A B=1 a file with flags, not a
  // definition.
  const FilesCase cases[] = {
      {{"# demo", "  # indented comment", "", "  \t", "a.c"}, "a.c"},
      {{"\t a.c \r"}, "a.c"},
      {{"a.c\t"}, "a.c\t"},
      {{"ma\rin.c"}, "main.c"},
      {{"{win}{!unix}main.c"}, "main.c"},
      {{"{ ! unix }x.c"}, "x.c"},
      {{"{WIN}x.c", "a.c"}, "a.c"},
      {{"{win}#x"}, "#x"},
      {{"{bcc}a.c", "{mingw}b.c", "{debug}c.c", "{!debug}d.c"}, "a.c; c.c"},
      {{"{win} {debug}  e.c"}, "e.c"},
      {{"{win}", "a.c"}, "a.c"},
      {{"a b.c"}, "a [b.c]"},
      {{"a.c   -O2  -g"}, "a.c [-O2  -g]"},
      {{"a.c \t"}, "a.c []"},
      {{"a?.c"}, "a?.c"},
      {{"a.c -( x.c ) -b"}, "a.c [-( x.c ) -b]"},
      {{"$O=-O2", "a.c $O -g", "$O.c"}, "a.c [-O2 -g]; $O.c"},
      {{"$A B=1"}, "$A [B=1]"},
      {{"srcpath=src/", "a.c"}, "src\\a.c"},
      {{"srcpath=src\\", "a.c"}, "src\\a.c"},
      {{"srcpath=src/sub", "a.c"}, "src\\sub\\a.c"},
      {{"srcpath=", "a.c"}, "\\a.c"},
      {{"$SRC=lib", "srcpath=$SRC", "a.c", "srcpath=x", "..\\b.c", "C:\\c.c"},
       "lib\\a.c; x\\..\\b.c; x\\C:\\c.c"},
      {{"a.c", "srcpath=s", "b.c"}, "a.c; s\\b.c"},
  };
  for (const FilesCase& c : cases) {
    // Each row gets a new Loader, since loading can change the context's settings.
    Loader loader;
    auto prj = loader.Open(c.lines);
    ASSERT_TRUE(prj) << c.lines.front() << ": " << loader.console.text;
    EXPECT_EQ(Files(*prj), c.files) << c.lines.front();
    EXPECT_EQ(loader.Messages(), "") << c.lines.front();
  }
}

TEST(ProjectLoader, ConditionsAndSourcePathFollowTheUnixRules) {
  Loader loader(Platform::Unix());
  auto prj = loader.Open({"{unix}u.c", "{win}w.c", "srcpath=src\\sub\\", "a.c"});
  ASSERT_TRUE(prj) << loader.console.text;
  EXPECT_EQ(Files(*prj), "u.c; src/sub/a.c");
}

// A compiler whose id is not its family: a condition holds for either name,
// so neither can pass for the other.
TEST(ProjectLoader, ConditionsHoldForTheCompilersIdAndForItsFamily) {
  Loader loader(Platform::Unix());
  loader.ctx.compilers.New("myid", "gcc", loader.ctx.settings.cHrbPath).cPath = "/usr/bin";
  // myid belongs to the family gcc, so both names hold and both negated forms fail. Two conditions
  // are joined by "and": {myid}{gcc} keeps both.c, {gcc}{!myid} drops family_only.c.
  auto prj = loader.Open({"{myid}id.c", "{gcc}family.c", "{!myid}not_id.c", "{!gcc}not_family.c",
                          "{mingw}other.c", "{!mingw}not_other.c", "{myid}{gcc}both.c",
                          "{gcc}{!myid}family_only.c"},
                         "myid");
  ASSERT_TRUE(prj) << loader.console.text;
  EXPECT_EQ(Files(*prj), "id.c; family.c; not_other.c; both.c");
}

// The pointer to member picks the field to read, so one table can test many options as long as
// their fields share a type.
template <typename Value>
struct OptionCase {
  std::vector<std::string> lines;
  Value WdProject::*field;
  Value expected;
};
using TextOptionCase = OptionCase<std::string>;
using FlagOptionCase = OptionCase<bool>;

// Loads the option lines and a source line, and checks the one field.
template <typename Value>
void ExpectOption(const OptionCase<Value>& c) {
  // a.c is added because a project without source files is refused. It goes into the copy, so
  // c.lines.back() in the messages is still the last option line.
  Loader loader;
  std::vector<std::string> lines = c.lines;
  lines.push_back("a.c");
  auto prj = loader.Open(lines);
  ASSERT_TRUE(prj) << c.lines.back() << ": " << loader.console.text;
  // The . in c.field binds tighter than .*, so the member pointer is fetched first and then
  // applied to the project; unique_ptr has no ->* to do this directly.
  EXPECT_EQ((*prj).*c.field, c.expected) << c.lines.back();
}

TEST(ProjectLoader, TextOptions) {
  const TextOptionCase cases[] = {
      {{"prgflags=-w3", "{debug}prgflags=-b"}, &WdProject::cFlagsPrg, "-w3 -b"},
      {{"PrgFlags = -w"}, &WdProject::cFlagsPrg, " -w"},
      {{"$X=-g", "cflags=-O2", "cflags=$X"}, &WdProject::cFlagsC, "-O2 -g"},
      {{"libs=a", "libs=b c"}, &WdProject::cLibsDop, "a b c"},
      {{"$X=gtwvt", "gtlib=$X"}, &WdProject::cGtLib, "$X"},
      {{"$D=lib", "libspath=$D/"}, &WdProject::cLibsPath, "lib"},
      {{"libspath=C:\\lib\\\\"}, &WdProject::cLibsPath, "C:\\lib\\"},
      {{"$D=out", "outpath=$D\\"}, &WdProject::cOutPath, "out"},
      {{"outpath=a/b"}, &WdProject::cOutPath, "a/b"},
      {{"objpath=obj/"}, &WdProject::cObjPath, "obj"},
      {{"outname= prog"}, &WdProject::cOutName, " prog"},
      {{"$D=x", "outname=$D"}, &WdProject::cOutName, "$D"},
  };
  for (const TextOptionCase& c : cases) ExpectOption(c);
}

TEST(ProjectLoader, FlagOptions) {
  // target compares its value with lib exactly, apart from blanks at the end. The words on and yes
  // are taken in any case, but not after a leading blank, and 1 does not switch mt on. An empty
  // guilib, also written as blanks or "", turns lGuiLib off, and a later guilib=other does not
  // bring it back. An unknown name leaves lGuiLib true.
  const FlagOptionCase cases[] = {
      {{"target=lib"}, &WdProject::lLib, true},
      {{"target=lib   "}, &WdProject::lLib, true},
      {{"TARGET=lib"}, &WdProject::lLib, true},
      {{"target=LIB"}, &WdProject::lLib, false},
      {{"target= lib"}, &WdProject::lLib, false},
      {{"target=lib", "target=exe"}, &WdProject::lLib, false},
      {{"makemode=Yes"}, &WdProject::lMake, true},
      {{"makemode=ON"}, &WdProject::lMake, true},
      {{"makemode=on", "makemode=off"}, &WdProject::lMake, false},
      {{"makemode= on"}, &WdProject::lMake, false},
      {{"exitonerr=no"}, &WdProject::lExitOnErr, false},
      {{"exitonerr=no", "exitonerr=YES"}, &WdProject::lExitOnErr, true},
      {{"mt=on"}, &WdProject::lMt, true},
      {{"mt=1"}, &WdProject::lMt, false},
      {{"guilib="}, &WdProject::lGuiLib, false},
      {{"guilib=  "}, &WdProject::lGuiLib, false},
      {{"guilib=\"\""}, &WdProject::lGuiLib, false},
      {{"guilib=", "guilib=other"}, &WdProject::lGuiLib, false},
      {{"guilib=nope"}, &WdProject::lGuiLib, true},
  };
  for (const FlagOptionCase& c : cases) ExpectOption(c);
}

TEST(ProjectLoader, DefaultFlagOptionsReplaceAndMayBeEmpty) {
  Loader loader;
  // Unlike cflags, a second def_cflags replaces the first: -a gives way to the expanded $X, -q. An
  // empty value is still a value, so def_lflags= holds "" while the untouched cDefFlagsLib holds
  // nullopt.
  auto prj = loader.Open({"$X=-q", "def_cflags=-a", "def_cflags=$X", "def_lflags=", "a.c"});
  ASSERT_TRUE(prj) << loader.console.text;
  EXPECT_EQ(prj->cDefFlagsC, std::optional<std::string>("-q"));
  EXPECT_EQ(prj->cDefFlagsL, std::optional<std::string>(""));
  EXPECT_EQ(prj->cDefFlagsLib, std::nullopt);
  auto spaced = loader.Open({"def_libflags= -x", "a.c"});
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced->cDefFlagsLib, std::optional<std::string>(" -x"));
}

TEST(ProjectLoader, GuilibActivatesANamedLibraryAndIgnoresAnUnknownOne) {
  Loader loader;
  auto prj = loader.Open({"cflags=$WENDIXPATH", "guilib=nope", "guilib=other",
                          "libs=$WENDIXPATH", "a.c"});
  ASSERT_TRUE(prj);
  // guilib writes to the context's settings and not only to the project. The unknown nope before
  // it neither stops the load nor prints a message.
  EXPECT_EQ(loader.ctx.settings.cGuiId, "other");
  EXPECT_EQ(loader.ctx.settings.cGuiPath, "C:\\other");
  EXPECT_TRUE(prj->lGuiLib);
  // WENDIXPATH is the root active when loading started.
  EXPECT_EQ(prj->cFlagsC, prj->cLibsDop);
  EXPECT_EQ(loader.Messages(), "");
}

TEST(ProjectLoader, BuiltInVariablesComeFirstAndTheFirstDefinitionWins) {
  Loader loader;
  // Both paths are set before Open because the built-in variables are defined ahead of the
  // project's lines, so $COMPILER=x and $HRBPATH=y lose, as does $A=2. Unlike an option value, a
  // variable's value is trimmed at both ends: $V gives "two words".
  loader.ctx.settings.cHrbPath = "C:\\hb";
  loader.ctx.settings.cGuiPath = "C:\\wx";
  auto prj = loader.Open({"$COMPILER=x", "$HRBPATH=y", "$A=1", "$A=2", "$V = two words ",
                          "cflags=$COMPILER,$HRBPATH,$WENDIXPATH,$A,$V", "a.c"});
  ASSERT_TRUE(prj);
  EXPECT_EQ(prj->cFlagsC, "bcc,C:\\hb,C:\\wx,1,two words");
}

struct CompilerCase {
  std::string passed;
  std::string files;
  std::string cflags;
  std::string chosen;
};

TEST(ProjectLoader, CCompilerChoosesOnlyWhenTheCallerPassedNone) {
  // With none passed, mingw is chosen before the next line is read, so {mingw}a.c holds and
  // $COMPILER is mingw. With bcc passed the option does not change the compiler, and a.c is
  // dropped.
  const CompilerCase cases[] = {
      {"", "a.c; b.c", "mingw", "mingw"},
      {"bcc", "b.c", "bcc", "bcc"},
      {"mingw", "a.c; b.c", "mingw", "mingw"},
  };
  for (const CompilerCase& c : cases) {
    Loader loader;
    auto prj = loader.Open({"c_compiler=mingw", "{mingw}a.c", "b.c", "cflags=$COMPILER"},
                           c.passed);
    ASSERT_TRUE(prj) << loader.console.text;
    EXPECT_EQ(Files(*prj), c.files) << c.passed;
    EXPECT_EQ(prj->cFlagsC, c.cflags) << c.passed;
    EXPECT_EQ(prj->oComp, loader.Compiler(c.chosen)) << c.passed;
  }
}

TEST(ProjectLoader, WithoutAPassedCompilerTheFirstWithADirectoryIsUsed) {
  Loader loader;
  // A path of only blanks counts as no directory, so bcc, first in the list, is skipped and mingw,
  // the next one, is used.
  loader.ctx.compilers.aList[0]->cPath = " ";
  auto prj = loader.Open({"{mingw}a.c"}, "");
  ASSERT_TRUE(prj) << loader.console.text;
  EXPECT_EQ(prj->oComp, loader.Compiler("mingw"));
}

TEST(ProjectLoader, CommandLineFilesComeFirstWithoutProjectFiles) {
  Loader loader;
  FileList files = {{"x.WDPRJ", std::nullopt}, {"a.c", std::nullopt},
                    {"dir/.wdprj", std::nullopt}, {"b.PRG", std::nullopt}};
  auto prj = loader.Open({"c.c -O"}, "bcc", {}, files);
  ASSERT_TRUE(prj);
  EXPECT_EQ(Files(*prj), "a.c; b.PRG; c.c [-O]");
  EXPECT_TRUE(prj->lHarbour);
  EXPECT_EQ(prj->oComp, loader.Compiler("bcc"));
}

TEST(ProjectLoader, HarbourSourcesAnyCase) {
  Loader loader;
  EXPECT_FALSE(loader.Open({"a.c", "prg.c", ".prg"})->lHarbour);
  EXPECT_TRUE(loader.Open({"a.c", "m.Prg"})->lHarbour);
}

TEST(ProjectLoader, UserParamsListTheKeywordsInTheirExactForm) {
  Loader windows;
  ASSERT_TRUE(windows.Open({"a.c"}, "bcc", {"debug", "", "x y"}));
  EXPECT_EQ(windows.console.text, "\r\nUser params: {\"debug\", \"\", \"x y\"}\r\n");

  Loader unix(Platform::Unix());
  ASSERT_TRUE(unix.Open({"a.c"}, "bcc", {}));
  EXPECT_EQ(unix.console.text, "\nUser params: {}\n");
}

TEST(ProjectLoader, ATextWithLineFeedsIsTheProjectAndLeavesNoFileName) {
  Loader loader;
  auto prj = loader.OpenSource("a.c\r\n\r\nb.c -x\r\n");
  ASSERT_TRUE(prj);
  EXPECT_EQ(Files(*prj), "a.c; b.c [-x]");
  EXPECT_EQ(prj->cFile, "");
  EXPECT_EQ(prj->oComp, loader.Compiler("bcc"));
}

TEST(ProjectLoader, VariablesGoToTheScriptInCreateScriptMode) {
  Loader windows;
  windows.ctx.settings.mode = RunMode::kCreateScript;
  // Both definitions go to the script, in order, and uses become references that the script
  // resolves when it runs, so the flags hold %A% and not 1.
  auto prj = windows.Open({"$A=1", "$A=2", "cflags=$A", "a.c $A"});
  ASSERT_TRUE(prj);
  EXPECT_EQ(windows.ctx.settings.cScript, "set A=1\r\nset A=2\r\n");
  EXPECT_EQ(prj->cFlagsC, "%A%");
  EXPECT_EQ(Files(*prj), "a.c [%A%]");

  Loader unix(Platform::Unix());
  unix.ctx.settings.mode = RunMode::kCreateScript;
  // A single quote cannot stand inside a single-quoted shell string, so the value is written as
  // 'it', an escaped quote and 's'.
  ASSERT_TRUE(unix.Open({"$SRC=it's", "a.c"}));
  EXPECT_EQ(unix.ctx.settings.cScript, "export SRC='it'\\''s'\n");
}

struct FailureCase {
  std::vector<std::string> lines;
  std::string title;
  std::string text;
};

// Windows, bcc passed, the keyword debug: each load fails with one message.
TEST(ProjectLoader, FailuresPrintTitleAndTextAndReadNoFurther) {
  // Conditions are read from the left, and a false one ends the line: {unix}{win is not refused
  // for its open brace and fails only for want of sources, while {win}{debug is refused with the
  // text from the second brace. Messages show the line without its conditions and leading blanks,
  // as in bogus = 2. The wrong c_compiler ids fail even though bcc is passed.
  const FailureCase cases[] = {
      {{"{win", "a.c"}, "Wrong option", "{win"},
      {{"{win}{debug", "a.c"}, "Wrong option", "{debug"},
      {{"{unix}{win"}, "Project error", "Source files missing"},
      {{"Foo=1", "a.c"}, "Wrong option", "Foo=1"},
      {{"{win}  bogus = 2", "a.c"}, "Wrong option", "bogus = 2"},
      {{"=x", "a.c"}, "Wrong option", "=x"},
      {{":lib", "a.c"}, "Wrong option", ":lib"},
      {{"{debug} :proj", "a.c"}, "Wrong option", ":proj"},
      {{"c_compiler=nope", "a.c"}, "Wrong compiler id", "c_compiler=nope"},
      {{"c_compiler=Bcc", "a.c"}, "Wrong compiler id", "c_compiler=Bcc"},
      {{"@no-such-include.inc", "a.c"}, "File doesn't exist", "no-such-include.inc"},
      {{"# only a comment"}, "Project error", "Source files missing"},
      {{"{unix}a.c"}, "Project error", "Source files missing"},
  };
  for (const FailureCase& c : cases) {
    Loader loader;
    EXPECT_EQ(loader.Open(c.lines), nullptr) << c.lines.front();
    EXPECT_EQ(loader.Messages(), "\r\n" + c.title + "\r\n" + c.text) << c.lines.front();
  }
}

TEST(ProjectLoader, CCompilerFailsAlsoWhenTheCallerPassedOne) {
  Loader loader;
  EXPECT_EQ(loader.Open({"c_compiler=nope", "a.c"}, ""), nullptr);
  EXPECT_EQ(loader.Messages(), "\r\nWrong compiler id\r\nc_compiler=nope");
}

TEST(ProjectLoader, NoCompilerWithADirectoryFailsBeforeAnythingElse) {
  Loader loader;
  // With no usable path left, the search for a compiler fails before the source is reported on:
  // missing.wdprj does not exist either, but no message mentions it, and no User params line
  // appears.
  for (auto& compiler : loader.ctx.compilers.aList) compiler->cPath = "";
  EXPECT_EQ(loader.OpenSource("missing.wdprj"), nullptr);
  EXPECT_EQ(loader.console.text, "\r\nError\r\nC compiler not found");
}

TEST(ProjectLoader, AMissingProjectFileIsAWrongFile) {
  Loader loader(Platform::Unix());
  EXPECT_EQ(loader.OpenSource("missing.wdprj"), nullptr);
  EXPECT_EQ(loader.console.text, "\nWrong file\nmissing.wdprj not found");
}

TEST(ProjectLoader, WhatHappenedBeforeAFailureStays) {
  Loader loader;
  loader.ctx.settings.mode = RunMode::kCreateScript;
  // Loading works line by line and undoes nothing. $A=1 and guilib=other have taken effect when
  // bogus=1 fails; $B=2 is not reached, so the script has no line for B.
  EXPECT_EQ(loader.Open({"$A=1", "guilib=other", "bogus=1", "$B=2"}), nullptr);
  EXPECT_EQ(loader.ctx.settings.cScript, "set A=1\r\n");
  EXPECT_EQ(loader.ctx.settings.cGuiId, "other");
}

}  // namespace
}  // namespace tolvex
