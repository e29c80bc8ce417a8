// Sub-projects: where a block ends, what is inherited, libraries made of
// libraries, and failures that pass up silently.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/loader_fixture.h"

namespace tolvex {
namespace {

using testing::Files;
using testing::Loader;

// "main: a.c | sub: b.c (sub: c.c)": the files of a project and its tree.
std::string Tree(const WdProject& prj) {
  std::string out = Files(prj);
  // A leading space and parentheses set off each sub-project, so siblings read " (a.c) (b.c)" and
  // nested ones " (a.c (b.c))".
  for (const auto& sub : prj.aProjects) out += " (" + Tree(*sub) + ")";
  return out;
}

struct BlockCase {
  std::vector<std::string> lines;
  std::string tree;
};

// Windows, bcc passed, the keyword debug.
TEST(ProjectSubprojects, BlocksEndAtTheNextProjectLine) {
  // A ":project" line whose one condition fails, such as "{unix}", still ends the block but opens
  // no new one, so b.c and c.c in the third case go to the parent. An indented condition, or two
  // in a row, does not end the block: the line is read inside it and opens a sub-project one level
  // down.
  const BlockCase cases[] = {
      {{"m.c", ":project", "a.c"}, "m.c (a.c)"},
      {{":project", "a.c", ":project", "b.c"}, " (a.c) (b.c)"},
      {{":project", "a.c", "{unix}:project", "b.c", "c.c"}, "b.c; c.c (a.c)"},
      {{":project", "a.c", "{debug}  :project", "b.c"}, " (a.c) (b.c)"},
      {{":project", "a.c", " :projectX", "b.c"}, " (a.c) (b.c)"},
      // Escaped block ends start sub-projects of the sub-project.
      {{":project", "a.c", "  {win}:project", "b.c"}, " (a.c (b.c))"},
      {{":project", "a.c", "{win}{debug}:project", "b.c"}, " (a.c (b.c))"},
      // A block end that is the last line is not read.
      {{":project", "a.c", ":project"}, " (a.c)"},
      {{"m.c", ":project extra text", "a.c"}, "m.c (a.c)"},
  };
  for (const BlockCase& c : cases) {
    Loader loader;
    auto prj = loader.Open(c.lines);
    ASSERT_TRUE(prj) << c.tree << ": " << loader.console.text;
    EXPECT_EQ(Tree(*prj), c.tree);
    EXPECT_EQ(loader.Messages(), "") << c.tree;
  }
}

// In the second case the next ":project" ends the first block at once, so the later a.c does not
// fill it. The last case fails two levels down, and the exact comparison shows that no parent adds
// a message of its own.
TEST(ProjectSubprojects, EmptySubProjectsFailTheirParentsWithOneMessage) {
  const std::vector<std::string> cases[] = {
      {"a.c", ":project"},
      {":project", ":project", "a.c"},
      {"a.c", ":project", "target=lib", "{unix}b.c"},
      {":project", "a.c", "  {win}:project", "{!win}b.c"},
  };
  for (const auto& lines : cases) {
    Loader loader;
    EXPECT_EQ(loader.Open(lines), nullptr) << lines.back();
    EXPECT_EQ(loader.Messages(), "\r\nProject error\r\nSource files missing") << lines.back();
  }
}

TEST(ProjectSubprojects, AFailingSubProjectStopsTheParentAtOnce) {
  Loader loader;
  loader.ctx.settings.mode = RunMode::kCreateScript;
  EXPECT_EQ(loader.Open({":project", "bogus=1", ":project", "$B=1", "b.c"}), nullptr);
  EXPECT_EQ(loader.Messages(), "\r\nWrong option\r\nbogus=1");
  // In script mode an empty script shows that $B=1 in the second block wrote nothing once the
  // first block had failed.
  EXPECT_EQ(loader.ctx.settings.cScript, "");
}

// The parent's lLib depends on its whole tree: one sub-project that is no library, or a source
// file of the parent's own, makes it false.
TEST(ProjectSubprojects, OnlyLibrarySubProjectsMakeALibrary) {
  Loader loader;
  EXPECT_TRUE(loader.Open({":project", "target=lib", "a.c", ":project", "target=lib", "b.c"})
                  ->lLib);
  EXPECT_FALSE(loader.Open({":project", "target=lib", "a.c", ":project", "b.c"})->lLib);
  EXPECT_FALSE(loader.Open({"m.c", ":project", "target=lib", "a.c"})->lLib);
}

TEST(ProjectSubprojects, InheritWhatTheyLeaveEmptyFromTheLinesBefore) {
  Loader loader;
  auto prj = loader.Open({"objpath=obj", "outpath=out", "makemode=on", "prgflags=-w3",
                          "def_cflags=-X", "def_lflags=", "def_libflags=-L", "gtlib=gtwvt",
                          "libs=m", "libspath=lp", "outname=app", "exitonerr=off", "mt=on",
                          "guilib=", "srcpath=src", "m.c", ":project", "cflags=-g", "a.prg",
                          ":project", "def_cflags=", "b.c"});
  ASSERT_TRUE(prj) << loader.console.text;
  ASSERT_EQ(prj->aProjects.size(), 2u);
  const WdProject& sub = *prj->aProjects[0];
  EXPECT_EQ(sub.cObjPath, "obj");
  EXPECT_EQ(sub.cOutPath, "out");
  EXPECT_TRUE(sub.lMake);
  EXPECT_EQ(sub.cFlagsPrg, "-w3");
  EXPECT_EQ(sub.cFlagsC, "-g");
  EXPECT_EQ(sub.cDefFlagsC, std::optional<std::string>("-X"));
  // The parent's def_lflags is blank, so nothing is passed down and the optional stays unset
  // rather than holding an empty string.
  EXPECT_EQ(sub.cDefFlagsL, std::nullopt);
  EXPECT_EQ(sub.cDefFlagsLib, std::optional<std::string>("-L"));
  // These settings stay with the parent: exitonerr=off and mt=on, for example, leave the
  // sub-project at true and false.
  EXPECT_EQ(sub.cGtLib, "");
  EXPECT_EQ(sub.cLibsDop, "");
  EXPECT_EQ(sub.cLibsPath, "");
  EXPECT_EQ(sub.cOutName, "");
  EXPECT_TRUE(sub.lExitOnErr);
  EXPECT_FALSE(sub.lMt);
  EXPECT_TRUE(sub.lGuiLib);
  EXPECT_EQ(Files(sub), "a.prg");
  // A blank own value counts as empty, so the parent's one is taken.
  EXPECT_EQ(prj->aProjects[1]->cDefFlagsC, std::optional<std::string>("-X"));
  // The parent's own file is m.c, so its lHarbour reflects a.prg in the first sub-project; the
  // second has just b.c.
  EXPECT_TRUE(prj->lHarbour);
  EXPECT_FALSE(prj->aProjects[1]->lHarbour);
  EXPECT_EQ(Files(*prj), "src\\m.c");
}

TEST(ProjectSubprojects, ValuesSetAfterTheBlockDoNotPassDown) {
  Loader loader;
  auto prj = loader.Open({":project", "a.c", "{unix}:project", "cflags=-late", "m.c"});
  ASSERT_TRUE(prj);
  // The failed "{unix}" condition returns to the parent, so cflags=-late reaches the parent and
  // not the finished sub-project.
  EXPECT_EQ(prj->aProjects[0]->cFlagsC, "");
  EXPECT_EQ(prj->cFlagsC, "-late");
  EXPECT_EQ(Files(*prj), "m.c");
}

TEST(ProjectSubprojects, SeeTheParentsVariablesAndKeepTheirOwn) {
  Loader loader;
  auto prj = loader.Open(
      {"$A=1", "m.c", ":project", "$B=2", "$A=3", "cflags=$A,$B,$COMPILER", "a.c", ":project",
       "cflags=$B", "b.c"});
  ASSERT_TRUE(prj);
  // The parent's $A=1 wins over the sub-project's $A=3, while $B, set in the first block, stays
  // unexpanded text in the second.
  EXPECT_EQ(prj->aProjects[0]->cFlagsC, "1,2,bcc");
  EXPECT_EQ(prj->aProjects[1]->cFlagsC, "$B");
  EXPECT_EQ(loader.console.text, "\r\nUser params: {\"debug\"}\r\n");
}

TEST(ProjectSubprojects, GetTheCurrentCompilerAndCannotChangeIt) {
  Loader loader;
  auto prj = loader.Open({"c_compiler=mingw", ":project", "c_compiler=bcc", "{mingw}a.c",
                          "cflags=$COMPILER"},
                         "");
  ASSERT_TRUE(prj) << loader.console.text;
  const WdProject& sub = *prj->aProjects[0];
  // The ignored c_compiler=bcc shows in three places: oComp, the "{mingw}" condition that lets a.c
  // in, and $COMPILER.
  EXPECT_EQ(sub.oComp, loader.Compiler("mingw"));
  EXPECT_EQ(Files(sub), "a.c");
  EXPECT_EQ(sub.cFlagsC, "mingw");
  EXPECT_EQ(prj->oComp, loader.Compiler("mingw"));
}

TEST(ProjectSubprojects, NestingHasALimit) {
  std::vector<std::string> lines = {":project"};
  // Two conditions keep each line from ending its block, so every one opens a further level inside
  // the last.
  for (int i = 0; i < 200; ++i) lines.push_back("{win}{win}:project");
  lines.push_back("a.c");
  Loader loader;
  EXPECT_EQ(loader.Open(lines), nullptr);
  EXPECT_EQ(loader.Messages(),
            "\r\nProject error\r\nSub-projects nested more than 32 levels deep");

  // One plain and 31 escaped ":project" lines remain, which puts a.c exactly 32 levels deep, still
  // within the limit.
  lines.resize(32);
  lines.push_back("a.c");
  Loader shallow;
  EXPECT_TRUE(shallow.Open(lines)) << shallow.console.text;
}

}  // namespace
}  // namespace tolvex
