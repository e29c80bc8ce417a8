/*
 * Checks how WdProject::New turns a ProjectOptions into a project. The fixture gives each test a
 * fresh Windows context, to which the test adds compilers before the call, since New takes the
 * compiler named in the options or else looks for one in that context. The results are read from
 * the project's fields, or from the captured console when no project comes back.
 */
#include "project/project.h"

#include <gtest/gtest.h>

#include "config/context.h"
#include "toolchain/compiler.h"

namespace tolvex {
namespace {

class ProjectNewTest : public ::testing::Test {
 protected:
  ProjectNewTest() : ctx(Platform::Windows(), console) {}

  ProjectOptions Files(std::vector<std::string> names) {
    ProjectOptions options;
    for (std::string& name : names) options.files.push_back({name, std::nullopt});
    return options;
  }

  // Must stay declared before ctx, whose constructor is handed the console: members are built in
  // declaration order.
  CapturedConsole console;
  Context ctx;
};

TEST_F(ProjectNewTest, TakesTheFirstCompilerWithADirectory) {
  ctx.compilers.New("bcc", "", ctx.settings.cHrbPath);
  // The test compares this address after a further compiler is added, so adding one must not move
  // those already there.
  HCompiler& mingw = ctx.compilers.New("mingw", "", ctx.settings.cHrbPath);
  mingw.cPath = "C:\\mingw\\bin";
  ctx.compilers.New("msvc", "", ctx.settings.cHrbPath).cPath = "C:\\vc";
  auto project = WdProject::New(ctx, Files({"main.prg", "util.c"}));
  ASSERT_TRUE(project);
  EXPECT_EQ(project->oComp, &mingw);
  EXPECT_EQ(project->aFiles.size(), 2u);
  EXPECT_TRUE(project->lHarbour);
  EXPECT_TRUE(project->lGuiLib);
}

TEST_F(ProjectNewTest, NoCompilerFoundStopsTheRun) {
  ctx.compilers.New("bcc", "", ctx.settings.cHrbPath);
  EXPECT_FALSE(WdProject::New(ctx, Files({"a.c"})));
  EXPECT_EQ(console.text, "\r\nError\r\nC compiler not found");
}

TEST_F(ProjectNewTest, GivenCompilerIsTakenEvenWithoutADirectory) {
  HCompiler& bcc = ctx.compilers.New("bcc", "", ctx.settings.cHrbPath);
  // The upper-case extension counts as a Harbour source too, hence lHarbour below.
  ProjectOptions options = Files({"a.c", "b.PRG"});
  options.compiler = &bcc;
  auto project = WdProject::New(ctx, options);
  ASSERT_TRUE(project);
  EXPECT_EQ(project->oComp, &bcc);
  EXPECT_TRUE(project->lHarbour);
}

TEST_F(ProjectNewTest, OutputNameSplitsIntoDirectoryAndName) {
  HCompiler& bcc = ctx.compilers.New("bcc", "", ctx.settings.cHrbPath);
  // The split is at the last separator of either kind, which is dropped: "out\\bin\\prog" gives
  // "out\\bin" and "prog", and a trailing separator leaves the name empty. An extension stays in
  // the name.
  struct Case {
    const char* out;
    const char* name;
    const char* path;
  } cases[] = {
      {"prog.exe", "prog.exe", ""},
      {"out\\bin\\prog", "prog", "out\\bin"},
      {"out/prog.exe", "prog.exe", "out"},
      {"out\\", "", "out"},
  };
  for (const Case& c : cases) {
    ProjectOptions options = Files({"a.c"});
    options.compiler = &bcc;
    options.outName = c.out;
    auto project = WdProject::New(ctx, options);
    EXPECT_EQ(project->cOutName, c.name) << c.out;
    EXPECT_EQ(project->cOutPath, c.path) << c.out;
  }
}

TEST_F(ProjectNewTest, OptionsReachTheirFields) {
  HCompiler& bcc = ctx.compilers.New("bcc", "", ctx.settings.cHrbPath);
  ProjectOptions options = Files({"a.c"});
  options.compiler = &bcc;
  options.gtLib = "gtwvt";
  options.libs = "one two";
  options.libsPath = "lib";
  options.prgFlags = "-b";
  options.cFlags = "-O2";
  options.objPath = "obj";
  options.lib = true;
  options.noGui = true;
  auto project = WdProject::New(ctx, options);
  EXPECT_EQ(project->cGtLib, "gtwvt");
  EXPECT_EQ(project->cLibsDop, "one two");
  EXPECT_EQ(project->cLibsPath, "lib");
  EXPECT_EQ(project->cFlagsPrg, "-b");
  EXPECT_EQ(project->cFlagsC, "-O2");
  EXPECT_EQ(project->cObjPath, "obj");
  EXPECT_TRUE(project->lLib);
  // Not set in the options, so this checks the default, as the unset cDefFlagsC does below.
  EXPECT_FALSE(project->lMake);
  EXPECT_FALSE(project->lGuiLib);
  EXPECT_FALSE(project->lHarbour);
  EXPECT_FALSE(project->cDefFlagsC);
}

}  // namespace
}  // namespace tolvex
