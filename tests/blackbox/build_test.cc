// tolvexc builds with fake tools of every family: the exact console bytes,
// the exact arguments the tools receive, and the files left behind; the
// same builds in create-script mode.
#include "blackbox/build_sandbox.h"

namespace tolvex::testing {
namespace {

// Builds small programs with the fake tools of four families and compares the console output byte
// for byte, the logged arguments and the files left behind. For bcc, mingw and msvc a maker
// function returns a FamilyCase with the commands expected after the Harbour step; one test turns
// it into console text with Console and into log lines with Logged, the other into the lines of a
// build script. The gcc family and the Borland librarian have tests of their own, for their
// pkg-config calls and library command.
const char kSummaryGui[] = "Harbour: Yes Guilib: Yes BuildRes: Yes GuiFlags: Yes Mt mode:No";

#ifdef _WIN32
// In link order, since the whole command is compared. The literals are joined without a break, so
// the blank that ends the first one separates two names; GuiProgramLibs splits on single blanks.
const char kHarbourLibs[] =
    "hbrtl gtgui gtwin hbcpage hblang hbrdd hbmacro hbpp rddntx rddcdx rddfpt hbsix hbcommon "
    "hbct hbcplr hbpcre hbzlib";
#else
const char kHarbourLibs[] =
    "hbrtl gttrm hbcpage hblang hbrdd hbmacro hbpp rddntx rddcdx rddfpt hbsix hbcommon hbct "
    "hbcplr";
#endif

const std::string kOut = "main" + kExeExt;

// Every library of a GUI program of Harbour, written through `tmpl`.
std::string GuiProgramLibs(const std::string& tmpl) {
  std::string list;
  std::string names = std::string("wendix wdmarkup wdutil hbvm ") + kHarbourLibs;
  std::size_t start = 0;
  // The last name has no blank after it: end becomes the size, and start, one past it, ends the
  // loop.
  while (start <= names.size()) {
    std::size_t end = names.find(' ', start);
    if (end == std::string::npos) end = names.size();
    std::string t = tmpl;
    // The template must hold {l}: without it find returns npos and replace throws. -l{l} gives
    // -lwendix, then -lwdmarkup and so on.
    t.replace(t.find("{l}"), 3, names.substr(start, end - start));
    list += " " + t;
    start = end + 1;
  }
  return list;
}

// One tool call as the console shows it. The default for output lets a step be written with two
// strings when the tool prints nothing.
struct Step {
  std::string title;  // "" for none
  std::string command;
  std::string output = "";
};

std::string Console(const BuildSandbox& box, const std::vector<Step>& steps,
                    const std::string& result) {
  std::string text = kLineEnd + "Read options from " + box.S("tolvex.ini") + kLineEnd +
                     kSummaryGui + kLineEnd;
  for (const Step& step : steps) {
    if (!step.title.empty()) text += "*** " + step.title + " *** " + kLineEnd;
    text += "> " + step.command + kLineEnd + step.output + kLineEnd;
  }
  return text + "=== " + result + " ===" + kLineEnd;
}

// main.prg, util.c and app.rc, with the GUI library's manifest.
void WriteGuiProgram(BuildSandbox& box) {
  // With the manifest present, the families that compile resources add wendix_xp.rc and a step for
  // it.
  box.WriteManifest();
  box.sb.Write("main.prg", "function main\n");
  box.sb.Write("util.c", "");
  box.sb.Write("app.rc", "");
}

std::string HarbourCommand(const BuildSandbox& box) {
  return box.S("hb/bin/harbour") + " -n -q -w -i" + box.S("hb/include") + " -i" +
         box.S("gui/include") + " main.prg";
}

// What one family is expected to do. steps and tools run in parallel: tools[i] is the name under
// which the fake logs steps[i], so both need the same length.
struct FamilyCase {
  const Family* family;
  std::vector<Step> steps;              // after the Harbour step
  std::vector<std::string> tools;       // the tool of each step
  std::vector<std::string> intermediates;
};

// Resources become .res files, named at the very end of the ilink32 command. The compiler is run
// as bcc32.exe, but the log names it bcc32.
FamilyCase BccCase(const BuildSandbox& box) {
  const std::string bin = box.S("bin");
  const std::string cc = bin + "\\bcc32.exe -c -d -w -O2 -I" + box.S("hb/include") + " -I" +
                         box.S("gui/include");
  return {&kBcc,
          {{"main.c", cc + " -omain.obj main.c"},
           {"util.c", cc + " -outil.obj util.c"},
           {"", bin + "\\brc32 -r wendix_xp.rc -fowendix_xp"},
           {"", bin + "\\brc32 -r app.rc -foapp"},
           {kOut, bin + "\\ilink32 -L" + box.S("hb/lib") + " -L" + box.S("gui/lib") +
                      "  -Gn -aa -Tpe c0w32.obj  main.obj util.obj, " + kOut + ",, " +
                      GuiProgramLibs("{l}.lib") +
                      " cw32.lib ws2_32.lib import32.lib iphlpapi.lib,, wendix_xp.res app.res"}},
          {"bcc32", "bcc32", "brc32", "brc32", "ilink32"},
          {"main.c", "main.obj", "util.obj", "wendix_xp.rc", "wendix_xp.res", "app.res"}};
}

// windres turns resources into objects, so they stand among the program's objects on the link
// line. app.rc becomes app_rc.o, which keeps it apart from the app.o that an app.c would give. The
// group options let the linker search the libraries repeatedly, as libraries that need each other
// in a circle require.
FamilyCase MingwCase(const BuildSandbox& box) {
  const std::string bin = box.S("bin");
  const std::string cc =
      bin + "\\gcc -c -Wall -I" + box.S("hb/include") + " -I" + box.S("gui/include");
  return {&kMingw,
          {{"main.c", cc + " -omain.o main.c"},
           {"util.c", cc + " -outil.o util.c"},
           {"", bin + "\\windres wendix_xp.rc wendix_xp.o"},
           {"", bin + "\\windres app.rc app_rc.o"},
           {kOut, bin + "\\gcc -Wall -mwindows -o" + kOut + "  main.o util.o wendix_xp.o app_rc.o -L" +
                      box.S("hb/lib") + " -L" + box.S("gui/lib") +
                      "  -Wl,--allow-multiple-definition -Wl,--start-group " +
                      GuiProgramLibs("-l{l}") +
                      "  -luser32 -lwinspool -lcomctl32 -lcomdlg32 -lgdiplus -lgdi32 -lole32 "
                      "-loleaut32 -luuid -lwinmm -lws2_32 -lwsock32 -liphlpapi -lmpr -Wl,--end-group"}},
          {"gcc", "gcc", "windres", "windres", "gcc"},
          {"main.c", "main.o", "util.o", "wendix_xp.rc", "wendix_xp.o", "app_rc.o"}};
}

FamilyCase MsvcCase(const BuildSandbox& box) {
  const std::string cc =
      "cl.exe /TP /W3 /nologo /c /I" + box.S("hb/include") + " /I" + box.S("gui/include");
  return {&kMsvc,
          {{"main.c", cc + " /Fomain.obj main.c"},
           {"util.c", cc + " /Foutil.obj util.c"},
           {"", "rc -fo wendix_xp.res wendix_xp.rc"},
           {"", "rc -fo app.res app.rc"},
           {kOut, "link -SUBSYSTEM:WINDOWS /LIBPATH:" + box.S("hb/lib") + " /LIBPATH:" +
                      box.S("gui/lib") + "   main.obj util.obj wendix_xp.res app.res " +
                      GuiProgramLibs("{l}.lib") +
                      "  user32.lib gdi32.lib comdlg32.lib shell32.lib comctl32.lib winspool.lib "
                      "advapi32.lib winmm.lib ws2_32.lib iphlpapi.lib OleAut32.Lib Ole32.Lib"}},
          {"cl", "cl", "rc", "rc", "link"},
          {"main.c", "main.obj", "util.obj", "wendix_xp.rc", "wendix_xp.res", "app.res"}};
}

using CaseMaker = FamilyCase (*)(const BuildSandbox&);

// The parameter pairs a family with its maker and not with finished commands, because those hold
// paths of a sandbox that each test creates.
class FamilyBuild : public ::testing::TestWithParam<std::pair<const Family*, CaseMaker>> {};

// The msvc compiler gets its environment from tolvex.ini; every tool shows
// that it sees the variable.
std::string IniFor(const Family& family) {
  // Compares addresses, so it answers only for kMsvc itself and not for a copy. The line lands in
  // the [C_COMPILER] section, which WriteIni leaves open at the end.
  return &family == &kMsvc ? "env_1=TOLVEX_VC=vc here\n" : "";
}

TEST_P(FamilyBuild, BuildsAGuiProgram) {
  const Family& family = *GetParam().first;
  BuildSandbox box(family, IniFor(family));
  WriteGuiProgram(box);
  FamilyCase c = GetParam().second(box);
  const bool msvc = &family == &kMsvc;
  // What a fake prints when FAKE_ECHO_ENV names a variable it can see; for the other families the
  // test leaves that unset and expects silence.
  const std::string echo = msvc ? "TOLVEX_VC=vc here\n" : "";
  std::vector<Step> steps = {{"main.prg", HarbourCommand(box), echo}};
  for (Step step : c.steps) {
    step.output = echo;
    steps.push_back(step);
  }
  RunResult r = box.Run({"main.prg", "util.c", "app.rc"},
                        msvc ? std::map<std::string, std::string>{{"FAKE_ECHO_ENV", "TOLVEX_VC"}}
                             : std::map<std::string, std::string>{});
  EXPECT_EQ(r.output, Console(box, steps, kOut + " created successfully!"));
  EXPECT_EQ(r.exit_code, 0);
  // Logged breaks the command into words and drops repeated blanks, so exact spacing is checked by
  // the console comparison alone.
  std::vector<std::string> log = {Logged("harbour", HarbourCommand(box))};
  for (std::size_t i = 0; i < c.steps.size(); ++i) log.push_back(Logged(c.tools[i], c.steps[i].command));
  EXPECT_EQ(box.Log(), log);
  EXPECT_TRUE(box.sb.Exists(kOut));
  for (const std::string& file : c.intermediates) EXPECT_FALSE(box.sb.Exists(file)) << file;
  for (const char* input : {"main.prg", "util.c", "app.rc"}) EXPECT_TRUE(box.sb.Exists(input));
}

TEST_P(FamilyBuild, WritesTheBuildScriptInsteadOfRunning) {
  const Family& family = *GetParam().first;
  BuildSandbox box(family, IniFor(family));
  WriteGuiProgram(box);
  FamilyCase c = GetParam().second(box);
  RunResult r = box.Run({"-creatscr", "main.prg", "util.c", "app.rc"});
  // The summary is the last text: as no tool runs, there are no steps and no result line.
  EXPECT_EQ(r.output,
            kLineEnd + "Read options from " + box.S("tolvex.ini") + kLineEnd + kSummaryGui + kLineEnd);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(box.Log(), std::vector<std::string>{});
#ifdef _WIN32
  // A batch file takes the value of set up to the line end, so the blank in vc here needs no
  // quotes.
  std::string script = "set COMPILER=" + family.id + kLineEnd;
  if (&family == &kMsvc) script += "set TOLVEX_VC=vc here" + kLineEnd;
  const std::string file = "_wdprj.bat";
#else
  // The shell needs the quotes: without them the value would end at the blank in vc here.
  std::string script = "export COMPILER='" + family.id + "'" + kLineEnd;
  if (&family == &kMsvc) script += "export TOLVEX_VC='vc here'" + kLineEnd;
  const std::string file = "_wdprj.sh";
#endif
  script += HarbourCommand(box) + kLineEnd;
  for (const Step& step : c.steps) script += step.command + kLineEnd;
  EXPECT_EQ(box.sb.Read(file), script);
  // The script's resource command reads this file, so erasing it would break the script.
  EXPECT_TRUE(box.sb.Exists("wendix_xp.rc")) << "kept for the script";
  EXPECT_FALSE(box.sb.Exists(kOut));
}

// The last argument names each instance by its family id, as in BuildsAGuiProgram/bcc; gtest
// accepts just letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Families, FamilyBuild,
                         ::testing::Values(std::make_pair(&kBcc, CaseMaker(BccCase)),
                                           std::make_pair(&kMingw, CaseMaker(MingwCase)),
                                           std::make_pair(&kMsvc, CaseMaker(MsvcCase))),
                         [](const auto& info) { return info.param.first->id; });

#ifndef _WIN32
// The Linux family: tools found on PATH, and the back-quoted pkg-config
// calls of its flags run and substituted.
TEST(GccFamilyBuild, BuildsAProgramWithPkgConfigFlagsSubstituted) {
  BuildSandbox box(kGcc);
  box.WriteManifest();
  box.sb.Write("main.prg", "function main\n");
  box.sb.Write("util.c", "");
  // The back quotes stay in the command shown on the console; only what reaches gcc has them
  // replaced.
  const std::string cc = "gcc -c -Wall -Wunused `pkg-config --cflags gtk+-2.0` -I" +
                         box.S("hb/include") + " -I" + box.S("gui/include");
  const std::string link = "gcc  main.o util.o -omain -L" + box.S("hb/lib") + " -L" +
                           box.S("gui/lib") + "  -Wl,--start-group " + GuiProgramLibs("-l{l}") +
                           "  -lm -lz -lpcre -ldl -Wl,--end-group `pkg-config --libs gtk+-2.0`";
  // The line end after -pthread must not reach gcc: the log below expects the bare word.
  RunResult r = box.Run({"main.prg", "util.c"}, {{"FAKE_PKG_CONFIG_SAY", "-pthread\n"}});
  EXPECT_EQ(r.output, Console(box,
                              {{"main.prg", HarbourCommand(box)},
                               {"main.c", cc + " -omain.o main.c"},
                               {"util.c", cc + " -outil.o util.c"},
                               {"main", link}},
                              "main created successfully!"));
  auto substituted = [](std::string command) {
    std::size_t open = command.find('`');
    // Replaces from the first back quote through the next, both included, hence the + 1 in the
    // count. One pair is enough: no command here has two.
    return command.replace(open, command.find('`', open + 1) - open + 1, "-pthread");
  };
  // pkg-config runs anew before each command that quotes it, so it appears three times.
  EXPECT_EQ(box.Log(), (std::vector<std::string>{
                           Logged("harbour", HarbourCommand(box)),
                           "pkg-config --cflags gtk+-2.0",
                           Logged("gcc", substituted(cc + " -omain.o main.c")),
                           "pkg-config --cflags gtk+-2.0",
                           Logged("gcc", substituted(cc + " -outil.o util.c")),
                           "pkg-config --libs gtk+-2.0",
                           Logged("gcc", substituted(link)),
                       }));
  EXPECT_FALSE(box.sb.Exists("wendix_xp.rc")) << "the gcc row has no resource step";
  for (const char* file : {"main.c", "main.o", "util.o"}) EXPECT_FALSE(box.sb.Exists(file));
}

TEST(GccFamilyBuild, ScriptIsAnExecutableShellScript) {
  BuildSandbox box(kGcc);
  box.sb.Write("util.c", "");
  RunResult r = box.Run({"-creatscr", "-lib", "util.c"});
  // The shell makes the substitution itself when the script runs, so the quotes are written out.
  // rm comes first because ar rc adds to an existing archive and would keep old members.
  EXPECT_EQ(box.sb.Read("_wdprj.sh"), "export COMPILER='gcc'\n"
                                      "gcc -c -Wall -Wunused `pkg-config --cflags gtk+-2.0` -I" +
                                          box.S("hb/include") +
                                          " -I. -outil.o util.c\n"
                                          "rm -f ./libutil.a\n"
                                          "ar rc  ./libutil.a  util.o\n");
  EXPECT_TRUE((std::filesystem::status(box.S("_wdprj.sh")).permissions() &
               std::filesystem::perms::owner_exec) != std::filesystem::perms::none);
}
#endif

TEST(BorlandLibrary, LibrarianGetsEveryObjectWithAPlus) {
  BuildSandbox box(kBcc);
  box.sb.Write("a.c", "");
  box.sb.Write("b.c", "");
  RunResult r = box.Run({"-lib", "a.c", "b.c"});
  const std::string cc = box.S("bin") + "\\bcc32.exe -c -d -w -O2 -I" + box.S("hb/include") + " -I.";
#ifdef _WIN32
  const std::string lib = "a.lib";
#else
  // On Unix the library carries ./ in the command and in the result line, but not in the title.
  const std::string lib = "./a.lib";
#endif
  // The plus in front of an object tells tlib to add it to the library.
  const std::string tlib = box.S("bin") + "\\tlib  " + lib + "  +a.obj +b.obj";
  EXPECT_EQ(r.output, kLineEnd + "Read options from " + box.S("tolvex.ini") + kLineEnd +
                          "Harbour: No Guilib: Yes BuildRes: Yes GuiFlags: Yes Mt mode:No" +
                          kLineEnd + "*** a.c *** " + kLineEnd + "> " + cc + " -oa.obj a.c" +
                          kLineEnd + kLineEnd + "*** b.c *** " + kLineEnd + "> " + cc +
                          " -ob.obj b.c" + kLineEnd + kLineEnd + "*** " + "a.lib" + " *** " +
                          kLineEnd + "> " + tlib + kLineEnd + kLineEnd + "=== " + lib +
                          " created successfully! ===" + kLineEnd);
  EXPECT_EQ(box.Log().back(), Logged("tlib", tlib));
  EXPECT_TRUE(box.sb.Exists("a.lib"));
}

}  // namespace
}  // namespace tolvex::testing
