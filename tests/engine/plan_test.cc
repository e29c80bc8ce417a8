// Planning is a function: each case plans a project and compares the plan,
// printed one line per step, with a table; the project is the same after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_fixture.h"
#include "engine/plan.h"

namespace tolvex::testing {
namespace {

// The switch names the enumerators without a default, so a compiler that warns about unhandled
// enumerators can point here when a kind is added. The returned word starts every expected line in
// the tables below.
const char* KindName(StepKind kind) {
  switch (kind) {
    case StepKind::kHarbour: return "harbour";
    case StepKind::kCompile: return "compile";
    case StepKind::kResource: return "resource";
    case StepKind::kLink: return "link";
  }
  // Reached only by a kind that no case covers; the "?" then shows up in the comparison instead of
  // the function ending without a value.
  return "?";
}

// Puts one blank between names and quotes nothing, so {"a b"} and {"a", "b"} both give "a b".
// Where that difference matters, compare the vectors themselves, as the Windows test does.
std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

// One line: the kind, the command, "<" inputs, ">" outputs, then what the
// builder does around the command.
std::string StepLine(const Step& step) {
  std::string line = std::string(KindName(step.kind)) + ": " + step.command + " < " +
                     Joined(step.inputs) + " > " + Joined(step.outputs);
  // Appends to line by reference, so the order of the calls below is the order of the brackets in
  // the expected strings. Moving a call means editing the tables.
  auto mark = [&](bool on, const std::string& what) {
    if (on) line += " [" + what + "]";
  };
  mark(step.skip_when_current, "skip when current");
  mark(step.logged, "logged");
  mark(step.includes == IncludeSyntax::kHarbour, "harbour includes");
  mark(step.includes == IncludeSyntax::kC, "c includes");
  mark(step.target_is_intermediate, "intermediate");
  // Printed inverted: stopping on an error is the quiet case, and only a step that goes on gets a
  // mark.
  mark(!step.stops_on_error, "goes on after an error");
  mark(step.scripted_always, "scripted always");
  mark(step.remove_outputs_first, "outputs removed first");
  mark(step.may_run_remotely, "remote");
  mark(step.compiles_c, "compdb");
  // Needs an if of its own, because mark's arguments are evaluated before the call and an empty
  // write_before would be dereferenced. The list marks below need none, as Joined gives "" for an
  // empty list.
  if (step.write_before) mark(true, "writes " + step.write_before->file);
  mark(!step.remove_when_reached.empty(), "removes " + Joined(step.remove_when_reached));
  mark(!step.erase_when_reached.empty(), "erases " + Joined(step.erase_when_reached));
  mark(!step.temporary.empty(), "temporary " + Joined(step.temporary));
  if (step.long_form) mark(true, "long form " + step.long_form->file);
  return line;
}

// Covers the steps only; output, directories and flags of the plan are not in the lines and need
// their own expectations.
std::vector<std::string> PlanLines(const ProjectPlan& plan) {
  std::vector<std::string> lines;
  for (const Step& step : plan.steps) lines.push_back(StepLine(step));
  return lines;
}

class PlanTest : public UnixBuildTest {
 protected:
  ProjectPlan Plan(const WdProject& project, CommandStyle style = CommandStyle::kRunner) {
    return PlanProject(ctx, ctx, project, style, ExpandToolDirectories(ctx, project));
  }
};

TEST_F(PlanTest, AProgramCompilesEachSourceThenLinks) {
  // One source of each sort: main.prg takes two steps, through main.c to main.o, util.c takes one,
  // and ready.o goes straight to the link, which makes four steps in all.
  auto project = Project(PlainCompiler(), {"main.prg", "util.c", "ready.o"});
  project->lGuiLib = false;
  const ProjectPlan plan = Plan(*project);
  EXPECT_EQ(PlanLines(plan),
            (std::vector<std::string>{
                "harbour: hb/bin/harbour -n -q -w -ihb/include main.prg < main.prg > main.c "
                "[logged] [intermediate]",
                "compile: cc -c -omain.o main.c < main.c > main.o [logged] [intermediate] "
                "[scripted always] [remote] [compdb]",
                "compile: cc -c -outil.o util.c < util.c > util.o [logged] [intermediate] "
                "[scripted always] [remote] [compdb]",
                "link: ld -omain main.o util.o ready.o < main.o util.o ready.o > main "
                "[outputs removed first]",
            }));
  EXPECT_EQ(plan.output, "main");
  // Neither cObjPath nor cOutPath is set here, so there is no directory to list.
  EXPECT_TRUE(plan.directories.empty());
}

TEST_F(PlanTest, MakeModeKeepsItsTargetsAndReadsTheirIncludes) {
  HCompiler& comp = PlainCompiler();
  // {l} becomes the project's name, here taken from lib.prg: "lib{l}.a" gives liblib.a. The blank
  // between the output and the objects in the expected command comes from the expansion, since the
  // template has none.
  comp.cBinLib = "lib{l}.a";
  comp.cCmdLinkLib = "ar {out}{objs}";
  auto project = Project(comp, {"lib.prg", "c.c"});
  project->lGuiLib = false;
  project->lLib = true;
  project->lMake = true;
  // Shows only in the two compile lines; the Harbour and link steps keep stopping on an error.
  project->lExitOnErr = false;
  // The object path gains a subdirectory for the compiler, obj/cc, while the output path is used
  // as given.
  project->cObjPath = "obj";
  project->cOutPath = "out";
  const ProjectPlan plan = Plan(*project);
  EXPECT_EQ(PlanLines(plan),
            (std::vector<std::string>{
                "harbour: hb/bin/harbour -n -q -w -ihb/include -oobj/cc/ lib.prg < lib.prg > "
                "obj/cc/lib.c [skip when current] [logged] [harbour includes]",
                "compile: cc -c -oobj/cc/lib.o obj/cc/lib.c < obj/cc/lib.c > obj/cc/lib.o "
                "[skip when current] [logged] [c includes] [goes on after an error] "
                "[scripted always] [remote] [compdb]",
                "compile: cc -c -oobj/cc/c.o c.c < c.c > obj/cc/c.o [skip when current] "
                "[logged] [c includes] [goes on after an error] [scripted always] [remote] "
                "[compdb]",
                "link: ar out/liblib.a obj/cc/lib.o obj/cc/c.o < obj/cc/lib.o obj/cc/c.o > "
                "out/liblib.a [outputs removed first] [removes out/liblib.a]",
            }));
  EXPECT_EQ(plan.directories, (std::vector<std::string>{"obj/cc", "out"}));
}

// The flags a terminal library derives go into the plan; the project keeps
// its own, so that a project planned twice is planned the same way.
TEST_F(PlanTest, TheProjectStaysAsItWas) {
  auto project = Project(Compiler("gcc"), {"main.prg"});
  // The terminal library adds its define after the project's own -b and switches lGuiLib off and
  // lGuiLinkFlag on, in plan.flags alone.
  project->cGtLib = "gtxwc";
  project->cFlagsPrg = "-b";
  project->cOutPath = "out\\bin";
  const ProjectPlan first = Plan(*project);
  EXPECT_EQ(first.flags.cFlagsPrg, "-b -d__GTXWC__");
  EXPECT_FALSE(first.flags.lGuiLib);
  EXPECT_FALSE(first.flags.lBuildRes);
  EXPECT_TRUE(first.flags.lGuiLinkFlag);
  EXPECT_EQ(first.output, "out/bin/main");
  EXPECT_EQ(project->cFlagsPrg, "-b");
  EXPECT_TRUE(project->lGuiLib);
  EXPECT_FALSE(project->lGuiLinkFlag);
  EXPECT_EQ(project->cOutPath, "out\\bin");
  // Were the derived flags written back, the second plan would start from "-b -d__GTXWC__" and add
  // the define again.
  EXPECT_EQ(PlanLines(Plan(*project)), PlanLines(first));
}

// A build script's commands quote for the shell and keep the script's
// variables; a compilation database names the compiler without its
// launcher.
TEST_F(PlanTest, TheStyleDecidesHowCommandsAreWritten) {
  HCompiler& comp = PlainCompiler();
  comp.cLauncher = "ccache";
  auto project = Project(comp, {"a b.c"});
  project->lGuiLib = false;
  // Only the script plan of the second project depends on this: ${SRC} stays unquoted there, so
  // the shell can still expand it.
  ctx.settings.aScriptVars = {"SRC"};
  // A .c source needs no Harbour step, so the first step is already the compile.
  EXPECT_EQ(Plan(*project, CommandStyle::kRunner).steps.front().command,
            "ccache cc -c -o'a b.o' 'a b.c'");
  EXPECT_EQ(Plan(*project, CommandStyle::kScript).steps.front().command,
            "ccache cc -c -o'a b.o' 'a b.c'");
  EXPECT_EQ(Plan(*project, CommandStyle::kCompDb).steps.front().command,
            "cc -c -o'a b.o' 'a b.c'");
  auto referring = Project(comp, {"${SRC}/x.c"});
  referring->lGuiLib = false;
  EXPECT_EQ(Plan(*referring, CommandStyle::kScript).steps.front().command,
            "ccache cc -c -ox.o ${SRC}/x.c");
}

// Derives from BuildTest directly and so lacks PlanTest's Plan helper; the test calls PlanProject
// itself.
class WindowsPlanTest : public BuildTest {};

// Resources: the manifest's script is written before its compile and
// erased with what it made; the Borland linker's side files are erased
// once the link is reached.
TEST_F(WindowsPlanTest, ResourcesAndTheBorlandLinker) {
  tmp.Write("gui\\image\\WindowsXP.Manifest", "");
  HCompiler& bcc = Compiler("bcc");
  auto project = Project(bcc, {"main.prg", "app.rc"});
  const ProjectPlan plan = PlanProject(ctx, ctx, *project, CommandStyle::kRunner,
                                       ExpandToolDirectories(ctx, *project));
  // Stops the test before the fixed indexes below could run past the end. Steps 0 and 1 turn
  // main.prg into main.obj, 2 is the manifest, 3 is app.rc and 4 is the link.
  ASSERT_EQ(plan.steps.size(), 5u) << Joined(PlanLines(plan));
  const Step& manifest = plan.steps[2];
  EXPECT_EQ(manifest.kind, StepKind::kResource);
  ASSERT_TRUE(manifest.write_before);
  EXPECT_EQ(manifest.write_before->file, "wendix_xp.rc");
  EXPECT_EQ(manifest.write_before->text, "1 24 \"gui\\image\\WindowsXP.Manifest\"");
  EXPECT_EQ(manifest.temporary, (std::vector<std::string>{"wendix_xp.rc", "wendix_xp.res"}));
  // Only the compiled app.res is temporary. Unlike wendix_xp.rc, app.rc is the project's own
  // source and must survive the build.
  EXPECT_EQ(plan.steps[3].temporary, (std::vector<std::string>{"app.res"}));
  const Step& link = plan.steps[4];
  EXPECT_EQ(link.kind, StepKind::kLink);
  EXPECT_EQ(link.erase_when_reached, (std::vector<std::string>{"main.tds", "main.map"}));
  // Objects come first, then the resources in the order of their steps, the manifest's before the
  // project's.
  EXPECT_EQ(link.inputs, (std::vector<std::string>{"main.obj", "wendix_xp.res", "app.res"}));
  // The long form is planned even for this short link; its file name is the output's name, main,
  // followed by "_objs.rsp".
  ASSERT_TRUE(link.long_form);
  EXPECT_EQ(link.long_form->file, "main_objs.rsp");
}

}  // namespace
}  // namespace tolvex::testing
