// Project files through tolvexc: sub-projects built first and in order, the
// ways a project file is found, the build script of every project, and
// load failures; with fake tools, and the example project with the real gcc.
#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "blackbox/expected_output.h"
#include "os/os.h"
#include "support/sandbox.h"

namespace tolvex::testing {
namespace {

#ifdef _WIN32
// Both branches define the same names, so each test is written once and compares with what its own
// host uses: the program suffix, the compiler id, and the script's name and syntax.
const std::string kExe = ".exe";
const std::string kCompilerId = "mingw";
const std::string kScriptName = "_wdprj.bat";
std::string ScriptSet(const std::string& name, const std::string& value) {
  return "set " + name + "=" + value;
}
std::string ScriptRef(const std::string& name) { return "%" + name + "%"; }
std::string ScriptMakeDirectory(const std::string& dir) {
  return "if not exist " + dir + " mkdir " + dir;
}
std::string ScriptRemove(const std::string& file) {
  return "if exist " + file + " del " + file;
}
#else
const std::string kExe = "";
const std::string kCompilerId = "gcc";
const std::string kScriptName = "_wdprj.sh";
// The value goes in single quotes here, unlike on Windows: OUT and out give export OUT='out'.
std::string ScriptSet(const std::string& name, const std::string& value) {
  return "export " + name + "='" + value + "'";
}
std::string ScriptRef(const std::string& name) { return "${" + name + "}"; }
std::string ScriptMakeDirectory(const std::string& dir) { return "mkdir -p " + dir; }
std::string ScriptRemove(const std::string& file) { return "rm -f " + file; }
#endif

// A program with two library sub-projects; the second one's flags depend
// on the keyword debug.
const char kAppProject[] =
    "# demo: a program and the two libraries it links\r\n"
    "$OUT=out\r\n"
    "objpath=obj\r\n"
    "outpath=$OUT\r\n"
    "libspath=$OUT\r\n"
    "libs=util base\r\n"
    "main.prg\r\n"
    "app.c -DAPP\r\n"
    ":project\r\n"
    "target=lib\r\n"
    "srcpath=util\r\n"
    "util.c\r\n"
    ":project\r\n"
    "target=lib\r\n"
    "srcpath=base\r\n"
    "{debug}base.c -DDEBUG\r\n"
    "{!debug}base.c\r\n";

// Turns a path written with forward slashes into the host's form, since tool commands and result
// lines are compared as text. Where kSep is a backslash, out/libutil.a becomes out\libutil.a;
// elsewhere it comes back unchanged.
std::string P(const std::string& path) {
  std::string out = path;
  for (char& c : out) {
    if (c == '/') c = kSep[0];
  }
  return out;
}

// Takes LF and CRLF text alike, so one expectation serves both hosts. Blank lines are kept, but a
// final line end adds no empty entry: "a\r\n\nb\n" gives "a", "" and "b". The tests that count
// lines rely on this.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // A last line without a line end still counts.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The result lines "=== ... ===" of a run, in order.
std::vector<std::string> Results(const std::string& output) {
  std::vector<std::string> results;
  for (const std::string& line : SplitLines(output)) {
    if (line.rfind("=== ", 0) == 0) results.push_back(line);
  }
  return results;
}

// Only the separators are adapted; the caller adds kExe for a program, because a library's name
// takes no such suffix.
std::string Created(const std::string& file) {
  return "=== " + P(file) + " created successfully! ===";
}

// True when every group of fragments is found in one line, the groups in
// lines that follow each other in this order (other lines may stand between).
::testing::AssertionResult InOrder(const std::vector<std::string>& lines,
                                   const std::vector<std::vector<std::string>>& groups) {
  // This position only moves forward, over all groups. Taking the earliest line that fits leaves
  // the most lines for the groups after it, so an order that exists is found.
  std::size_t at = 0;
  for (const auto& group : groups) {
    // Fragments are plain substrings and may stand anywhere in the line. A short one proves little
    // alone: "ar" is also in "harbour", so the groups pair it with the library's name.
    auto holds_all = [&](const std::string& line) {
      for (const std::string& fragment : group) {
        if (line.find(fragment) == std::string::npos) return false;
      }
      return true;
    };
    while (at < lines.size() && !holds_all(lines[at])) ++at;
    if (at == lines.size()) {
      std::string all;
      for (const std::string& line : lines) all += "\n  " + line;
      return ::testing::AssertionFailure() << "no line with \"" << group.front()
                                           << "\" in its place among:" << all;
    }
    // The matched line is used up, so two groups cannot be met by the same command.
    ++at;
  }
  return ::testing::AssertionSuccess();
}

// A sandbox with a configuration that names fake Harbour and C compiler
// tools, and a work directory for the projects.
class ProjectBuild : public ::testing::Test {
 protected:
  // One fake tool is installed under each tool's name, and the empty header and library give the
  // configured Harbour directories something to find. The paths all lead into the sandbox, so a
  // Harbour or gcc on the machine plays no part.
  ProjectBuild() {
    box.InstallFake("tool", "hb/bin/harbour");
    box.Write("hb/include/hbsetup.ch", "");
    box.Write("hb/lib/libhbvm.a", "");
    for (const char* tool : {"gcc", "ar"}) box.InstallFake("tool", std::string("bin/") + tool);
    box.Write("prog/tolvex.ini", Lines("[HARBOUR]\n"
                                       "harbour_path=" + box.Path("hb") + "\n"
                                       "harbour_bin_path=" + box.Path("hb/bin") + "\n"
                                       "harbour_include_path=" + box.Path("hb/include") + "\n"
                                       "\n[GUILIB]\nid=none\n"
                                       "\n[C_COMPILER]\nid=" + kCompilerId + "\n"
                                       "family=" + kCompilerId + "\n"
                                       "bin_path=" + box.BinDir() + "\n"
                                       "harbour_lib_path=" + box.Path("hb/lib") + "\n"
                                       "def_cflags=-c\ndef_linkflags=-g\ndef_syslibs=-lm\n"));
    box.Run({});  // completes the configuration once, so runs only read it
    box.MakeDir("work");
  }

  // The C sources can be empty because fake tools process them. util.c and base.c lie in the
  // directories that their sub-projects name as srcpath.
  void WriteApp() {
    box.Write("work/app.wdprj", kAppProject);
    box.Write("work/main.prg", "function main\n");
    for (const char* file : {"work/app.c", "work/util/util.c", "work/base/base.c"}) {
      box.Write(file, "");
    }
  }

  // Runs in the work directory, so project and source names are relative to it. FAKE_LOG is set
  // here and not for the constructor's run, and the log lies outside work; a test can therefore
  // take its absence to mean that its own builds ran no tool.
  RunResult Build(const std::vector<std::string>& args) {
    return box.Run(args, {{"PATH", box.BinDir()}, {"FAKE_LOG", box.Path("tools.log")}}, "work");
  }

  std::vector<std::string> ToolLog() const { return SplitLines(box.Read("tools.log")); }

  // The options are read from the configuration at the time of the call, after the constructor's
  // run has completed it, so the expected text follows what the file then holds.
  std::string Loaded() const { return ReadOptions(box.ProgramDir() + "tolvex.ini"); }

  // The default is the text for a run without keywords. Keywords are passed as they are printed,
  // quotes and commas included.
  std::string UserParams(const std::string& keywords = "{}") const {
    return kLineEnd + "User params: " + keywords + kLineEnd;
  }

  Sandbox box;
};

TEST_F(ProjectBuild, BuildsTheSubProjectsFirstInTheirOrder) {
  WriteApp();
  RunResult run = Build({"app.wdprj", "-{debug}", "-{x y}"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // Searching backwards from position 0 can only match at the start, so this checks that the
  // output begins with the options and the keywords. "x y" must come through as one keyword
  // despite its blank.
  EXPECT_EQ(run.output.rfind(Loaded() + UserParams("{\"debug\", \"x y\"}"), 0), 0u)
      << run.output;
  EXPECT_EQ(Results(run.output),
            (std::vector<std::string>{Created("out/libutil.a"), Created("out/libbase.a"),
                                      Created("out/main" + kExe)}));
  // Each library is compiled and archived before the next one starts, and the program comes last
  // because it links both. Harbour must run before the compiler takes the main.c it makes in the
  // object directory. The program is named after main.prg, not after app.wdprj.
  EXPECT_TRUE(InOrder(ToolLog(), {{"gcc", "-c", P("util/util.c")},
                                  {"ar", P("out/libutil.a")},
                                  {"gcc", "-c", "-DDEBUG", P("base/base.c")},
                                  {"ar", P("out/libbase.a")},
                                  {"harbour", "main.prg"},
                                  {"gcc", "-c", P("obj/" + kCompilerId + "/main.c")},
                                  {"gcc", "-c", "-DAPP", "app.c"},
                                  {"gcc", P("out/main") + kExe, "-Lout", "-lutil", "-lbase"}}));
  // InOrder lets other lines stand between its groups. Eight lines for eight groups rule out any
  // extra command: two for each library, then Harbour, two compilations and the link.
  EXPECT_EQ(ToolLog().size(), 8u);
  for (const char* file : {"work/out/libutil.a", "work/out/libbase.a"}) {
    EXPECT_TRUE(box.Exists(file)) << file;
  }
  EXPECT_TRUE(box.Exists("work/out/main" + kExe)) << "the program";
}

TEST_F(ProjectBuild, FindsTheProjectFileByItsNameWithoutExtension) {
  WriteApp();
  RunResult run = Build({"app"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // Two libraries and the program: the sub-projects are built as when the full file name is given.
  EXPECT_EQ(Results(run.output).size(), 3u) << run.output;
  EXPECT_TRUE(InOrder(ToolLog(), {{"gcc", "-c", P("base/base.c")}}));
  // Without the keyword debug, the {!debug} line supplies base.c, so its flag must appear in no
  // command.
  EXPECT_EQ(box.Read("tools.log").find("-DDEBUG"), std::string::npos);
}

TEST_F(ProjectBuild, ASourceAloneOpensTheDotWdprjBesideIt) {
  box.Write("work/.wdprj", "objpath=obj\nmain.c\n");
  box.Write("work/main.c", "");
  box.Write("work/extra.prg", "function main\n");
  RunResult run = Build({"extra.prg"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // The source on the command line gives the program its name, although the project lists main.c.
  EXPECT_EQ(Results(run.output), (std::vector<std::string>{Created("extra" + kExe)}));
  // The blank before main.c makes it a whole argument, so a path that merely ends in main.c, such
  // as one in the object directory, does not match.
  EXPECT_TRUE(InOrder(ToolLog(), {{"harbour", "extra.prg"},
                                  {"gcc", "-c", P("obj/" + kCompilerId + "/extra.c")},
                                  {"gcc", "-c", " main.c"}}));
}

TEST_F(ProjectBuild, TheScriptHoldsTheVariablesAndEveryProjectsLinesInBuildOrder) {
  WriteApp();
  RunResult run = Build({"app.wdprj", "-creatscr", "-{debug}"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_FALSE(box.Exists("tools.log")) << "no tool runs in create-script mode";
  std::vector<std::string> script = SplitLines(box.Read("work/" + kScriptName));
  // Two variables, two directories, eight commands and the removal of each of the two old
  // libraries make fourteen.
  ASSERT_EQ(script.size(), 14u) << box.Read("work/" + kScriptName);
  EXPECT_EQ(script[0], ScriptSet("OUT", "out"));
  EXPECT_EQ(script[1], ScriptSet("COMPILER", kCompilerId));
  // Paths under outpath keep the variable in the script instead of its value, so the expected
  // lines are built from the reference.
  const std::string out = ScriptRef("OUT");
  // The directories the commands write into, made once, before the first.
  EXPECT_EQ(script[2], ScriptMakeDirectory(P("obj/" + kCompilerId)));
  EXPECT_EQ(script[3], ScriptMakeDirectory(out));
  EXPECT_TRUE(InOrder(script, {{"gcc", "-c", P("util/util.c")},
                               {"ar", out + kSep + "libutil.a"},
                               {"gcc", "-c", "-DDEBUG", P("base/base.c")},
                               {"ar", out + kSep + "libbase.a"},
                               {"harbour", "main.prg"},
                               {"gcc", "-c", P("obj/" + kCompilerId + "/main.c")},
                               {"gcc", "-c", "-DAPP", "app.c"},
                               {"gcc", out + kSep + "main" + kExe, "-L" + out, "-lutil"}}));
  // Each library is made afresh, as a build makes it: the old one goes
  // right before its librarian, so that no member of it stays.
  for (const char* name : {"libutil.a", "libbase.a"}) {
    const std::string library = out + kSep + name;
    // The removal line names the same library, so rm -f and del are excluded to find the
    // librarian's own line. The link line does not match either, as it says -lutil rather than the
    // file name.
    auto ar = std::find_if(script.begin(), script.end(), [&](const std::string& line) {
      return line.find("ar") != std::string::npos && line.find(library) != std::string::npos &&
             line.find("rm -f") == std::string::npos && line.find("del ") == std::string::npos;
    });
    ASSERT_NE(ar, script.end()) << library;
    // Looking at the line before is only valid if there is one.
    ASSERT_NE(ar, script.begin());
    EXPECT_EQ(*(ar - 1), ScriptRemove(library));
  }
}

TEST_F(ProjectBuild, ALoadFailureStopsTheRunWithStatusOne) {
  // In the second case the two conditions together leave out u.c on Windows and on Unix alike, so
  // the library has no source on either host. The last case reaches a file that includes itself,
  // and its message gives the whole chain from the project file.
  struct Case {
    std::string project;
    std::string title;
    std::string text;
  } cases[] = {
      {"main.c\nbogus=1\n", "Wrong option", "bogus=1"},
      {"main.c\n:project\ntarget=lib\n{!win}{!unix}u.c\n", "Project error",
       "Source files missing"},
      {"c_compiler=nope\nmain.c\n", "Wrong compiler id", "c_compiler=nope"},
      {"main.c\n@missing.inc\n", "File doesn't exist", "missing.inc"},
      {"main.c\n@self.inc\n", "Include error", "self.inc includes itself (bad.wdprj -> self.inc -> self.inc)"},
  };
  box.Write("work/self.inc", "a.c\n@self.inc\n");
  for (const Case& c : cases) {
    box.Write("work/bad.wdprj", c.project);
    RunResult run = Build({"bad.wdprj"});
    EXPECT_EQ(run.exit_code, 1) << c.text;
    // The comparison is with the whole output, so nothing may follow the message, such as a second
    // error or a result line.
    EXPECT_EQ(run.output, Loaded() + UserParams() + Message(c.title, c.text));
  }
  // Checked after all the cases: even with a valid main.c listed first, a project that fails to
  // load compiles nothing.
  EXPECT_FALSE(box.Exists("tools.log"));
}

TEST_F(ProjectBuild, AMissingProjectFileIsAWrongFile) {
  RunResult run = Build({"none.wdprj"});
  EXPECT_EQ(run.exit_code, 1);
  // Unlike a load failure, this one is reported without the line of user parameters.
  EXPECT_EQ(run.output, Loaded() + Message("Wrong file", "none.wdprj not found"));
}

#ifndef _WIN32
// The example of examples/project, built with the machine's gcc and run.
TEST(ExampleProject, BuildsWithTheRealCompilerAndRuns) {
  if (!std::filesystem::exists("/usr/bin/gcc") || !std::filesystem::exists("/usr/bin/ar")) {
    GTEST_SKIP() << "no gcc in /usr/bin";
  }
  Sandbox box;
  // The example is built in a copy, so its objects and programs do not land in the source tree.
  // The copy also creates the work directory.
  std::filesystem::copy(std::string(TOLVEX_SOURCE_DIR) + "/examples/project", box.Path("work"),
                        std::filesystem::copy_options::recursive);
  // Harbour is only looked for; the example has no Harbour sources. The
  // system libraries are cut to the one every machine has.
  box.InstallFake("tool", "hb/bin/harbour");
  box.Write("hb/include/hbsetup.ch", "");
  box.Write("hb/lib/libhbvm.a", "");
  box.Write("prog/tolvex.ini", "[HARBOUR]\nharbour_path=" + box.Path("hb") +
                                   "\nharbour_bin_path=" + box.Path("hb/bin") +
                                   "\nharbour_include_path=" + box.Path("hb/include") +
                                   "\n\n[C_COMPILER]\nid=gcc\nfamily=gcc\nbin_path=/usr/bin\n"
                                   "harbour_lib_path=" + box.Path("hb/lib") +
                                   "\ndef_syslibs=-lm\n");
  // The real gcc needs the system's assembler and linker, so the system directories replace the
  // sandbox's on PATH.
  const std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}};

  RunResult run = box.Run({"app", "-{debug}"}, env, "work");
  // The run must stop here on failure, since the rest starts the program that was built.
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(Results(run.output), (std::vector<std::string>{Created("out/libgreet.a"),
                                                           Created("hello")}))
      << run.output;

  std::string said;
  // Starting from -1 keeps a program that never reported a status from passing as a success.
  int status = -1;
  os::RunCommand(box.Path("work/hello"), [&](std::string_view chunk) { said.append(chunk); },
                 &status);
  EXPECT_EQ(status, 0);
  // The words "debug build" show that the keyword given on the command line reached the compiled
  // code.
  EXPECT_EQ(said, "Hello, world, from the greet library (debug build)\n");
}
#endif

}  // namespace
}  // namespace tolvex::testing
