// A build never writes over a listed source, and no two entries make the
// same file: such a project stops before any tool runs. -clean never
// deletes a listed source.
#include "engine/target_check.h"

#include "build_fixture.h"
#include "engine/build.h"
#include "os/os.h"
#include "recording_runner.h"

namespace tolvex::testing {
namespace {

class TargetCheckTest : public UnixBuildTest {
 protected:
  // Sources for the plain compiler, each holding "mine".
  std::unique_ptr<WdProject> Sources(std::vector<std::string> files) {
    HCompiler& comp = PlainCompiler();
    for (const std::string& file : files) tmp.Write(file, "mine");
    auto project = Project(comp, std::move(files));
    project->lGuiLib = false;
    return project;
  }

  RecordingRunner runner;
};

TEST_F(TargetCheckTest, ACollisionStopsTheBuildBeforeAnyToolRuns) {
  const struct {
    std::vector<std::string> files;
    std::string obj_path;
    std::string message;
    std::string lib_template = "";  // a library's output name, "" for a program
    std::string out_path = "";
  } cases[] = {
      {{"u.c", "u.o"}, "", "u.c would make u.o, which is the listed source u.o"},
      {{"u.cpp", "u.o"}, "", "u.cpp would make u.o, which is the listed source u.o"},
      {{"a.c", "a.cpp"}, "", "a.c and a.cpp would both make a.o"},
      {{"a.prg", "a.c"}, "", "a.prg would make a.c, which is the listed source a.c"},
      {{"./a.prg", "b.c", "a.c"}, "", "./a.prg would make a.c, which is the listed source a.c"},
      {{"src1/u.c", "src2/u.c"}, "", "src1/u.c and src2/u.c would both make u.o"},
      {{"src1/u.c", "src2/u.c"}, "obj", "src1/u.c and src2/u.c would both make obj/cc/u.o"},
      {{"a.prg", "x/a.c"}, "", "a.prg and x/a.c would both make a.o"},
      {{"a.c", "obj/cc/a.o"}, "obj",
       "a.c would make obj/cc/a.o, which is the listed source obj/cc/a.o"},
      {{"obj/cc/../cc/a.c", "obj/./cc/a.o"}, "obj",
       "obj/cc/../cc/a.c would make obj/cc/a.o, which is the listed source obj/./cc/a.o"},
      // The output, too, is neither a listed source nor a file an entry makes.
      {{"u.c", "x.o"}, "", "The output ./x.o would be the listed source x.o", "x.o"},
      {{"u.c", "lib/x.o"}, "", "The output lib/x.o would be the listed source lib/x.o", "x.o",
       "lib"},
      {{"u.c", "x.c"}, "", "x.c and the output would both make ./x.o", "x.o"},
      {{"u.c", "x.c"}, "obj", "x.c and the output would both make obj/cc/x.o", "x.o", "obj/cc"},
      {{"u.c", "x.c"}, "obj", "x.c and the output would both make obj/../obj/cc/x.o", "x.o",
       "obj/../obj/cc"},
  };
  for (const auto& c : cases) {
    console.text.clear();
    auto project = Sources(c.files);
    project->cObjPath = c.obj_path;
    if (!c.lib_template.empty()) {
      project->lLib = true;
      project->cOutName = "x";
      project->oComp->cBinLib = c.lib_template;
      project->cOutPath = c.out_path;
    }
    BuildProject(ctx, *project, runner, false);
    EXPECT_EQ(console.text, "\nProject error\n" + c.message) << c.message;
    EXPECT_TRUE(failed()) << c.message;
    EXPECT_TRUE(runner.commands.empty()) << runner.commands.front();
    for (const std::string& file : c.files) EXPECT_EQ(ReadWholeFile(file), "mine") << file;
  }
}

// An entry without a known extension ("a" of the line "a b.c") would also
// be the output's name; the extension's own message comes, as it always
// did, and no tool runs.
TEST_F(TargetCheckTest, AWrongExtensionIsReportedBeforeACollision) {
  auto project = Sources({"a", "b.c"});
  BuildProject(ctx, *project, runner, false);
  EXPECT_TRUE(EndsWith(console.text, "\na\nWrong source file extention")) << console.text;
  EXPECT_EQ(console.text.find("Project error"), std::string::npos) << console.text;
  EXPECT_TRUE(failed());
  EXPECT_TRUE(runner.commands.empty());
  EXPECT_EQ(ReadWholeFile("a"), "mine");
}

// Names that only share an ending, or a last component in another place,
// are other files.
TEST_F(TargetCheckTest, NamesAlikeAreNotOneFile) {
  const std::vector<std::vector<std::string>> projects = {
      {"a.c", "b/a.o"}, {"a.c", "xa.o"}, {"a.c", "A.o"}, {"ab.c", "b.c"}};
  for (const auto& files : projects) {
    console.text.clear();
    runner.commands.clear();
    auto project = Sources(files);
    BuildProject(ctx, *project, runner, false);
    EXPECT_EQ(console.text.find("Project error"), std::string::npos) << console.text;
    EXPECT_FALSE(runner.commands.empty()) << files.front();
  }
}

TEST_F(TargetCheckTest, ASourceListedTwiceStillBuilds) {
  auto project = Sources({"a.c", "./a.c"});
  BuildProject(ctx, *project, runner, false);
  EXPECT_FALSE(failed()) << console.text;
  EXPECT_EQ(runner.commands.size(), 3u);
}

TEST_F(TargetCheckTest, CleanNeverDeletesAListedSource) {
  auto project = Sources({"u.c", "u.o", "a.prg", "a.c"});
  tmp.Write("u", "the program");
  BuildProject(ctx, *project, runner, true);
  EXPECT_EQ(console.text, "\nCleaned");
  for (const char* file : {"u.c", "u.o", "a.prg", "a.c"}) EXPECT_EQ(ReadWholeFile(file), "mine");
  EXPECT_FALSE(os::FileExists("u")) << "the output is the build's own";
}

TEST(FileIdentity, TheSameFileWhateverWayItIsWritten) {
  const Platform unix_rules = Platform::Unix();
  const Platform windows = Platform::Windows();
  EXPECT_EQ(FileIdentity(unix_rules, "/a/./b/../c//d.o"), "/a/c/d.o");
  EXPECT_EQ(FileIdentity(unix_rules, "/A.o"), "/A.o");
  EXPECT_NE(FileIdentity(unix_rules, "/A.o"), FileIdentity(unix_rules, "/a.o"));
  EXPECT_EQ(FileIdentity(Platform::Host(), "x.o"),
            FileIdentity(Platform::Host(), CURRPATH() + "x.o"));
  EXPECT_EQ(FileIdentity(windows, "C:\\Src\\..\\U.OBJ"), "c:\\u.obj");
  EXPECT_EQ(FileIdentity(windows, "c:/u.obj"), "c:\\u.obj");
  EXPECT_EQ(FileIdentity(windows, "\\\\server\\share\\u.obj"), "\\\\server\\share\\u.obj");
  // Names with nothing to resolve come back as they are; dots that are
  // part of a name are not components.
  const std::pair<const char*, const char*> names[] = {
      {"/a/b/", "/a/b"},          {"/a/.hidden", "/a/.hidden"}, {"/a/...", "/a/..."},
      {"/a/..b/c", "/a/..b/c"},   {"/a/b/..", "/a"},            {"/a/b/.", "/a/b"},
      {"/a//b", "/a/b"},          {"/", "/"},                    {"/x.c", "/x.c"},
  };
  for (const auto& [name, identity] : names) EXPECT_EQ(FileIdentity(unix_rules, name), identity) << name;
}

class WindowsTargetCheckTest : public BuildTest {};

TEST_F(WindowsTargetCheckTest, NamesThatDifferOnlyInCaseAreOneFile) {
  tmp.Write("U.c", "mine");
  tmp.Write("u.obj", "mine");
  auto project = Project(Compiler("bcc"), {"U.c", "u.obj"});
  RecordingRunner runner;
  BuildProject(ctx, *project, runner, false);
  EXPECT_EQ(console.text, "\r\nProject error\r\nU.c would make U.obj, which is the listed source u.obj");
  EXPECT_TRUE(runner.commands.empty());
}

}  // namespace
}  // namespace tolvex::testing
