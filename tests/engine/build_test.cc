// Build in-process where no tool runs or none can start: the tool check,
// the compiler's environment, clean mode, the extension check and the
// failure lines of tools that did not start.
#include "build_fixture.h"

#include "os/os.h"
#include "util/strings.h"

namespace tolvex::testing {
namespace {

// The summary for a project with a .prg file and the GUI library on; projects of C files alone
// show "Harbour: No" instead.
const char kSummaryGui[] = "Harbour: Yes Guilib: Yes BuildRes: Yes GuiFlags: Yes Mt mode:No\r\n";

// Only hbsetup.ch is taken away, so exactly one step of the check fails. The message ends without
// a line end, so the summary follows "tolvex.ini" directly. The problem is reported but does not
// decide the outcome, which stays a success when only a script is made.
TEST_F(BuildTest, FailedToolCheckIsShownAndTheBuildGoesOn) {
  HCompiler& bcc = Compiler("bcc");
  InstallTools(bcc, "bcc32.exe", "hbvm.lib", "wendix.lib");
  os::RemoveFile("hb\\include\\hbsetup.ch");
  ctx.settings.mode = RunMode::kCreateScript;
  Build(ctx, *Project(bcc, {"main.prg"}), false);
  EXPECT_EQ(console.text,
            "\r\nWrong options\r\nEmpty or wrong harbour include path\r\nCheck your tolvex.ini" +
                std::string(kSummaryGui));
  EXPECT_FALSE(failed());
}

// Without wendix.lib the tool check would complain about the wendix libraries path. Setting cGtLib
// turns Guilib and BuildRes to "No" in the summary, while GuiFlags stays "Yes", and no "Wrong
// options" text may come before it.
TEST_F(BuildTest, GuiLibraryProblemIsNotShownWhenAGtLibrarySwitchedTheLibraryOff) {
  HCompiler& bcc = Compiler("bcc");
  InstallTools(bcc, "bcc32.exe", "hbvm.lib", "wendix.lib");
  os::RemoveFile("gui\\lib\\wendix.lib");
  ctx.settings.mode = RunMode::kCreateScript;
  auto project = Project(bcc, {"main.prg"});
  project->cGtLib = "gtwvt";
  Build(ctx, *project, false);
  EXPECT_EQ(console.text, "Harbour: Yes Guilib: No BuildRes: No GuiFlags: Yes Mt mode:No\r\n");
}

TEST_F(BuildTest, CompilerEnvironmentIsSetForTheBuildAndRestoredAfter) {
  os::SetEnv("TOLVEX_ENV_A", "before");
  os::UnsetEnv("TOLVEX_ENV_B");
  HCompiler& bcc = Compiler("bcc");
  // TOLVEX_ENV_A is listed twice on purpose. The script must repeat both settings in their order,
  // and restoring must give "before", the value from ahead of the first setting, not "during".
  bcc.aEnv = {{"TOLVEX_ENV_A", "during"}, {"TOLVEX_ENV_B", "during"}, {"TOLVEX_ENV_A", "again"}};
  ctx.settings.mode = RunMode::kCreateScript;
  Build(ctx, *Project(bcc, {"a.c"}), false);
  EXPECT_EQ(os::GetEnv("TOLVEX_ENV_A"), "before");
  EXPECT_FALSE(os::IsEnvSet("TOLVEX_ENV_B")) << "a variable that was empty is unset";
  EXPECT_TRUE(StartsWith(Script(),
                         "set COMPILER=bcc\r\nset TOLVEX_ENV_A=during\r\nset TOLVEX_ENV_B=during\r\n"
                         "set TOLVEX_ENV_A=again\r\n"));
  // The environment belongs to the whole process, so the variable is removed lest later tests see
  // it.
  os::UnsetEnv("TOLVEX_ENV_A");
}

// Compiler leaves aEnv empty, which for msvc brings a note just ahead of the summary and no
// failure. No tool files are installed here, so the text is searched for rather than compared
// whole.
TEST_F(BuildTest, MicrosoftCompilerWithoutEnvironmentIsNoted) {
  ctx.settings.mode = RunMode::kCreateScript;
  auto project = Project(Compiler("msvc"), {"a.c"});
  project->lGuiLib = false;
  Build(ctx, *project, false);
  EXPECT_NE(console.text.find("Error: Environment variables are absent in tolvex.ini\r\n"
                              "Harbour: No"),
            std::string::npos);
  EXPECT_FALSE(failed());
}

// The bad file stands second, after a valid main.prg, and still neither a summary nor a script
// appears: the list is checked before work starts on its first file. The message names the file
// without its directory.
TEST_F(BuildTest, WrongSourceExtensionStopsBeforeAnyTool) {
  HCompiler& bcc = Compiler("bcc");
  InstallTools(bcc, "bcc32.exe", "hbvm.lib", "wendix.lib");
  ctx.settings.mode = RunMode::kCreateScript;
  Build(ctx, *Project(bcc, {"main.prg", "lib\\lib.a", "x.c"}), false);
  EXPECT_EQ(console.text, "\r\nlib.a\r\nWrong source file extention");
  EXPECT_TRUE(failed());
  EXPECT_FALSE(os::FileExists("_wdprj.bat"));
}

TEST_F(BuildTest, ExtensionsAreComparedInLowerCase) {
  HCompiler& bcc = Compiler("bcc");
  ctx.settings.mode = RunMode::kCreateScript;
  auto project = Project(bcc, {"MAIN.PRG", "X.C", "Y.CPP", "Z.RC", "ready.OBJ"});
  Build(ctx, *project, false);
  EXPECT_FALSE(failed());
  EXPECT_NE(Script().find(" MAIN.obj X.obj Y.obj ready.OBJ, MAIN.exe"), std::string::npos)
      << Script();
}

TEST_F(BuildTest, CleanDeletesGeneratedFilesObjectsAndOutputButNoInput) {
  HCompiler& mingw = Compiler("mingw");
  const char* kept[] = {"main.prg", "src\\util.c", "app.rc", "ready.o", "obj\\mingw\\ready.o"};
  const char* erased[] = {"obj\\mingw\\main.c", "obj\\mingw\\main.o", "obj\\mingw\\util.o",
                          "obj\\mingw\\app.o", "out\\prog.exe"};
  for (const char* file : kept) tmp.Write(file, "");
  for (const char* file : erased) tmp.Write(file, "");
  auto project = Project(mingw, {"main.prg", "src\\util.c", "app.rc", "ready.o"});
  project->cObjPath = "obj";
  project->cOutPath = "out";
  project->cOutName = "prog";
  Build(ctx, *project, true);
  for (const char* file : kept) EXPECT_TRUE(os::FileExists(file)) << file;
  for (const char* file : erased) EXPECT_FALSE(os::FileExists(file)) << file;
  EXPECT_EQ(console.text, "\r\nCleaned");
}

// The first run has no object directory; the second turns "build/obj" into build\obj\bcc. Nothing
// empties the console between them, so "Cleaned" appears twice.
TEST_F(BuildTest, CleanCreatesTheObjectDirectory) {
  Build(ctx, *Project(Compiler("bcc"), {"a.c"}), true);
  auto project = Project(Compiler("bcc"), {"a.c"});
  project->cObjPath = "build/obj";
  Build(ctx, *project, true);
  EXPECT_TRUE(os::IsDirectory("build\\obj\\bcc"));
  EXPECT_EQ(console.text, "\r\nCleaned\r\nCleaned");
}

TEST_F(BuildTest, OutputDirectoryIsCreatedWithPlatformSeparators) {
  ctx.settings.mode = RunMode::kCreateScript;
  auto project = Project(Compiler("bcc"), {"a.c"});
  project->cOutPath = "out/bin";
  // Build takes the project as const, so the path with the platform's separators has to be kept
  // outside it.
  Build(ctx, *project, false);
  EXPECT_EQ(project->cOutPath, "out/bin") << "the project stays as it was";
  EXPECT_TRUE(os::IsDirectory("out\\bin"));
}

// InstallTools writes empty files: they exist, which is enough for the tool check, but cannot be
// started. The text ends after main.prg, so b.prg is not tried once a tool has failed.
TEST_F(BuildTest, HarbourCompilerThatDoesNotStart) {
  HCompiler& bcc = Compiler("bcc");
  InstallTools(bcc, "bcc32.exe", "hbvm.lib", "wendix.lib");
  Build(ctx, *Project(bcc, {"main.prg", "b.prg"}), false);
  EXPECT_EQ(console.text, std::string(kSummaryGui) +
                              "*** main.prg *** \r\n"
                              "> hb\\bin\\harbour -n -q -w -ihb\\include -igui\\include main.prg\r\n"
                              "Error: the Harbour compiler didn't start\r\n"
                              "=== Error... ===\r\n");
  EXPECT_TRUE(failed());
}

// The same for the C compiler, with the GUI library off and no .prg file, so all entries of the
// summary read "No". With no cObjPath the object is named a.obj without a directory, and b.c is
// not reached.
TEST_F(BuildTest, CCompilerThatDoesNotStart) {
  HCompiler& bcc = Compiler("bcc");
  InstallTools(bcc, "bcc32.exe", "hbvm.lib", "wendix.lib");
  auto project = Project(bcc, {"a.c", "b.c"});
  project->lGuiLib = false;
  Build(ctx, *project, false);
  EXPECT_EQ(console.text,
            "Harbour: No Guilib: No BuildRes: No GuiFlags: No Mt mode:No\r\n"
            "*** a.c *** \r\n"
            "> bcc\\bin\\bcc32.exe -c -d -w -O2 -I. -I. -oa.obj a.c\r\n"
            "Error: the compiler didn't start\r\n"
            "=== Error... ===\r\n");
  EXPECT_TRUE(failed());
}

// Made by hand because Project always sets oComp. The refusal comes before the summary is printed.
TEST_F(BuildTest, ProjectWithoutCompilerIsRefused) {
  WdProject project;
  project.aFiles.push_back({"a.c", std::nullopt});
  Build(ctx, project, false);
  EXPECT_EQ(console.text, "\r\nError\r\nC compiler not found");
  EXPECT_TRUE(failed());
}

}  // namespace
}  // namespace tolvex::testing
