// tolvexc in situations a user can meet: tools that print megabytes, bytes
// that are no text, lines without an end, a child that keeps the pipe open,
// files that cannot be written, and very large project and response files.
// Each run ends as a build ends, and nothing printed by a tool is lost.
#include <filesystem>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "blackbox/build_sandbox.h"
#include "os/os.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

const std::string kOut = "main" + kExeExt;

std::string Line(const std::string& text) { return text + kLineEnd; }
std::string Result(const std::string& text) { return Line("=== " + text + " ==="); }

// The first place where two long texts differ, for a short failure message.
::testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  auto near = [at](const std::string& text) {
    std::size_t from = at < 40 ? 0 : at - 40;
    return ::testing::PrintToString(text.substr(from, 80));
  };
  return ::testing::AssertionFailure()
         << "sizes " << got.size() << " and " << want.size() << ", first difference at byte " << at
         << "\n  got:  " << near(got) << "\n  want: " << near(want);
}

// A mingw sandbox whose "gcc" is the hostile fake. A ready object file
// alone makes a build of one tool run: the link.
class HostileLink : public ::testing::Test {
 protected:
  HostileLink() : box(kMingw) {
    InstallHostileGcc();
    box.sb.Write("main.o", "");
  }

  void InstallHostileGcc() const {
#ifdef _WIN32
    box.sb.InstallFake("hostile", "bin/gcc");
#else
    // The template runs "{path}\gcc": on Unix a file of that literal name.
    const std::string target = box.sb.dir() + "bin\\gcc";
    fs::copy_file(std::string(TOLVEX_FAKES_DIR) + "/hostile", target,
                  fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_all, fs::perm_options::add);
#endif
  }

  RunResult Link(const std::string& how, std::vector<std::string> args = {"-gui=", "main.o"},
                 const StartOptions& start = {}) const {
    return box.Run(args, {{"FAKE_HOSTILE", how}}, start);
  }

  // What the console shows up to the link command's line, from the run itself.
  static std::string UpToCommand(const RunResult& r) {
    std::size_t command = r.output.find(kLineEnd + "> ");
    if (command == std::string::npos) return r.output;
    return r.output.substr(0, r.output.find(kLineEnd, command + kLineEnd.size()) + kLineEnd.size());
  }

  // The console of a link whose tool printed `tool_output`.
  static std::string LinkConsole(const RunResult& r, const std::string& tool_output,
                                 const std::string& result = kOut + " created successfully!") {
    return UpToCommand(r) + Line(tool_output) + Result(result);
  }

  BuildSandbox box;
};

// 64-byte lines, each with its number: a lost or moved piece shows.
std::string NumberedLines(std::size_t size) {
  std::string text;
  text.reserve(size + 64);
  for (std::size_t n = 0; text.size() < size; ++n) {
    std::string line = std::to_string(n) + " ";
    line.resize(63, static_cast<char>('a' + n % 26));
    text += line + "\n";
  }
  text.resize(size);
  return text;
}

TEST_F(HostileLink, ToolThatPrintsMegabytesReachesTheConsoleWholeAndInOrder) {
  const std::string bytes = NumberedLines(8 << 20);
  box.sb.Write("big.txt", bytes);
  RunResult r = Link("cat big.txt");
  EXPECT_TRUE(SameBytes(r.output, LinkConsole(r, bytes)));
  EXPECT_EQ(r.exit_code, 0);
}

// The compile output is tested for errors: one at the very end counts.
TEST_F(HostileLink, ErrorAfterMegabytesOfCompilerOutputStopsTheBuild) {
  const std::string bytes = NumberedLines(4 << 20) + "util.c:1: error: the last line\n";
  box.sb.Write("big.txt", bytes);
  box.sb.Write("util.c", "");
  RunResult r = Link("cat big.txt", {"-gui=", "util.c"});
  EXPECT_TRUE(SameBytes(r.output, LinkConsole(r, bytes, "Error...")));
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(HostileLink, OutputThatDoesNotEndWithALineEndIsShownWhole) {
  box.sb.Write("tail.txt", "first line\nthe last line has no end");
  RunResult r = Link("cat tail.txt");
  EXPECT_EQ(r.output, LinkConsole(r, "first line\nthe last line has no end"));
}

TEST_F(HostileLink, StandardOutputAndErrorInTurnKeepTheirOrder) {
  const std::string text = "out 1\nerr 1\nout 2\nerr 2\nout 3 ends without a line end";
  box.sb.Write("mixed.txt", text);
  RunResult r = Link("split mixed.txt");
  EXPECT_EQ(r.output, LinkConsole(r, text));
}

TEST_F(HostileLink, ChildThatKeepsThePipeOpenIsWaitedForAndHeard) {
  box.sb.Write("late.txt", "printed by the child a second later\n");
  RunResult r = Link("linger 1000 late.txt");
  EXPECT_EQ(r.output, LinkConsole(r, "tool done\nprinted by the child a second later\n"));
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(HostileLink, BinaryBytesInToolOutputPassUnchanged) {
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  bytes += std::string("\nlone\rCR, CR CR LF\r\r\n, NUL \0 in a line, \xff\xfe, Ctrl-Z \x1a", 52);
  box.sb.Write("binary.dat", bytes);
  RunResult r = Link("cat binary.dat");
  EXPECT_TRUE(SameBytes(r.output, LinkConsole(r, bytes)));
  EXPECT_EQ(r.exit_code, 0);
}

#ifndef _WIN32
TEST_F(HostileLink, ToolKilledByASignalLeavesItsOutputAndNoProgram) {
  RunResult r = Link("killed");
  EXPECT_EQ(r.output, LinkConsole(r, "about to be killed\n", "Error. Can't create " + kOut));
  EXPECT_EQ(r.exit_code, 1);
}
#endif

#ifdef __linux__
// Linux passes no single argument longer than 128 KiB to a program; the
// run says so.
TEST_F(HostileLink, LinkerWhoseArgumentIsTooLongForTheSystemDoesNotStart) {
  box.sb.Write("app.wdprj", "libspath=" + std::string(150000, 'x') + "\nmain.o\n");
  RunResult r = Link("", {"app.wdprj"});
  EXPECT_EQ(r.output, UpToCommand(r) +
                          Line("Error: a word of the command is 150002 bytes long, more than "
                               "the system accepts (131071)") +
                          Result("Error. Can't create " + kOut));
  EXPECT_NE(UpToCommand(r).find(" -L" + std::string(150000, 'x') + " "), std::string::npos);
  EXPECT_EQ(r.exit_code, 1);
}
#endif

// A regular file where a directory should be stops even a root user.
TEST_F(HostileLink, OutputDirectoryBlockedByAFileEndsInCantCreate) {
  box.sb.Write("block", "a file, not a directory");
  RunResult r = Link("", {"-gui=", "-out=block/out/main", "main.o"});
  const std::string out = std::string("block") + kSep + "out" + kSep + kOut;
  EXPECT_EQ(r.output, LinkConsole(r, "gcc: fatal error: cannot open output file " + out + "\n",
                                  "Error. Can't create " + out));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(box.sb.Read("block"), "a file, not a directory");
}

#ifndef _WIN32
// Root writes into a read-only directory all the same (and CI runs as
// root), so root runs tolvexc as an ordinary user, the owner of the
// sandbox: "nobody", whose id every Linux system has.
constexpr long kNobody = 65534;

TEST_F(HostileLink, ReadOnlyOutputDirectoryEndsInCantCreate) {
  box.sb.MakeDir("out");
  StartOptions start;
  if (::geteuid() == 0) {
    start.user = kNobody;
    box.sb.GiveTo(kNobody);
  }
  fs::permissions(box.sb.Path("out"), fs::perms::owner_read | fs::perms::owner_exec);
  RunResult r = Link("", {"-gui=", "-out=out/main", "main.o"}, start);
  const std::string out = "out/" + kOut;
  EXPECT_EQ(r.output, LinkConsole(r, "gcc: fatal error: cannot open output file " + out + "\n",
                                  "Error. Can't create " + out));
  EXPECT_EQ(r.exit_code, 1);
}
#endif

// On Linux "app.c" links to "app", the name a directory of sources may have.
TEST_F(HostileLink, DirectoryWhereTheProgramShouldGoIsLeftWhole) {
  box.sb.Write(kOut + "/keep.txt", "kept");
  RunResult r = Link("");
  EXPECT_EQ(r.output, LinkConsole(r, "gcc: fatal error: cannot open output file " + kOut + "\n",
                                  "Error. Can't create " + kOut));
  EXPECT_EQ(r.exit_code, 1);
  r = Link("", {"-clean", "-gui=", "main.o"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(box.sb.Read(kOut + "/keep.txt"), "kept");
  EXPECT_TRUE(box.sb.Exists("main.o")) << "a ready object file is an input";
}

TEST_F(HostileLink, ObjectDirectoryBlockedByAFileStopsAtTheCompiler) {
  box.sb.Write("block", "a file, not a directory");
  box.sb.Write("util.c", "");
  RunResult r = Link("", {"-gui=", "-obblock", "util.c"});
  const std::string obj = std::string("block") + kSep + "mingw" + kSep + "util.o";
  EXPECT_EQ(r.output,
            LinkConsole(r, "gcc: fatal error: cannot open output file " + obj + "\n", "Error..."));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(box.sb.Read("block"), "a file, not a directory");
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(HostileConfig, TolvexIniThatCannotBeWrittenIsAnnouncedOnEveryRunAndTheBuildGoesOn) {
  Sandbox sb;
  sb.MakeDir("prog/tolvex.ini");
  sb.Write("util.c", "");
#ifdef _WIN32
  for (const char* tool : {"gcc", "ar"}) sb.InstallFake("tool", std::string("bin/") + tool);
  const std::vector<std::string> args = {"-mingw", "-lib", "util.c"};
  const std::string lib = "libutil.a";
#else
  for (const char* tool : {"gcc", "ar", "pkg-config"})
    sb.InstallFake("tool", std::string("bin/") + tool);
  const std::vector<std::string> args = {"-lib", "util.c"};
  const std::string lib = "./libutil.a";
#endif
  const std::string update =
      kLineEnd + "Update options in " + sb.ProgramDir() + "tolvex.ini" + kLineEnd;
  for (int run = 0; run < 2; ++run) {
    RunResult r = sb.Run(args);
    EXPECT_EQ(r.output.rfind(update, 0), 0u) << r.output;
    EXPECT_TRUE(EndsWith(r.output, Result(lib + " created successfully!"))) << r.output;
    EXPECT_EQ(r.exit_code, 0);
  }
  EXPECT_TRUE(fs::is_directory(sb.Path("prog/tolvex.ini")));
  EXPECT_TRUE(fs::is_empty(sb.Path("prog/tolvex.ini")));
}

#ifndef _WIN32
TEST(HostileNames, BinaryAndNonAsciiFileNamesReachTheToolsUnchanged) {
  BuildSandbox box(kMingw);
  const std::string accented = "caf\xc3\xa9";
  const std::string binary = "\xff\xfe\x01\x7f";
  box.sb.Write(accented + ".c", "");
  box.sb.Write(binary + ".c", "");
  box.sb.Write("app.wdprj", "*.c\n");
  RunResult r = box.Run({"app.wdprj"});
  auto cc = [&](const std::string& name) {
    return box.S("bin") + "\\gcc -c -Wall -I. -I. -o" + name + ".o " + name + ".c";
  };
  const std::string link =
      box.S("bin") + "\\gcc -Wall -mwindows -o" + accented + "  " + accented + ".o " + binary +
      ".o  -L" + box.S("hb/lib") +
      " -L.  -Wl,--allow-multiple-definition -Wl,--start-group   "
      "-luser32 -lwinspool -lcomctl32 -lcomdlg32 -lgdiplus -lgdi32 -lole32 "
      "-loleaut32 -luuid -lwinmm -lws2_32 -lwsock32 -liphlpapi -lmpr -Wl,--end-group";
  EXPECT_EQ(box.Log(), (std::vector<std::string>{Logged("gcc", cc(accented)),
                                                 Logged("gcc", cc(binary)), Logged("gcc", link)}));
  EXPECT_TRUE(EndsWith(r.output, Result(accented + " created successfully!"))) << r.output;
  EXPECT_TRUE(box.sb.Exists(accented));
  for (const std::string& name : {accented, binary}) {
    EXPECT_TRUE(box.sb.Exists(name + ".c"));
    EXPECT_FALSE(box.sb.Exists(name + ".o"));
  }
}
#endif

#ifdef _WIN32
const char kScriptFile[] = "_wdprj.bat";
const std::string kScriptHead = "set COMPILER=mingw" + kLineEnd;
#else
const char kScriptFile[] = "_wdprj.sh";
const std::string kScriptHead = "export COMPILER='mingw'" + kLineEnd;
#endif

// The build script of a mingw GUI program made of the C sources `names`.
std::string MingwScript(const BuildSandbox& box, const std::vector<std::string>& names,
                        const std::string& cflags) {
  const std::string gcc = box.S("bin") + "\\gcc ";
  std::string script = kScriptHead;
  std::string objects;
  for (const std::string& name : names) {
    script += gcc + cflags + " -I. -I. -o" + name + ".o " + name + ".c" + kLineEnd;
    objects += " " + name + ".o";
  }
  return script + gcc + "-Wall -mwindows -o" + names.front() + kExeExt + " " + objects + "  -L" +
         box.S("hb/lib") +
         " -L.  -Wl,--allow-multiple-definition -Wl,--start-group   "
         "-luser32 -lwinspool -lcomctl32 -lcomdlg32 -lgdiplus -lgdi32 -lole32 -loleaut32 -luuid "
         "-lwinmm -lws2_32 -lwsock32 -liphlpapi -lmpr -Wl,--end-group" +
         kLineEnd;
}

TEST(HostileScript, ScriptThatCannotBeWrittenIsAnError) {
  BuildSandbox box(kMingw);
  box.sb.Write("util.c", "");
  box.sb.Write(std::string(kScriptFile) + "/keep.txt", "kept");
  RunResult r = box.Run({"-creatscr", "-gui=", "util.c"});
  EXPECT_EQ(r.output, kLineEnd + "Read options from " + box.S("tolvex.ini") + kLineEnd +
                          "Harbour: No Guilib: No BuildRes: No GuiFlags: No Mt mode:No" + kLineEnd +
                          kLineEnd + "Error. Can't create " + kScriptFile);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(box.sb.Read(std::string(kScriptFile) + "/keep.txt"), "kept");
}

#ifndef _WIN32
// A link named like the script is replaced by the script: the file it
// points to is neither written nor made executable.
TEST(HostileScript, ALinkNamedLikeTheScriptIsReplacedNotFollowed) {
  BuildSandbox box(kMingw);
  box.sb.Write("victim.txt", "keep me\n");
  fs::permissions(box.sb.Path("victim.txt"), fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(box.sb.Path("victim.txt"), box.sb.Path(kScriptFile));
  box.sb.Write("util.c", "");
  RunResult r = box.Run({"-creatscr", "-gui=", "util.c"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(box.sb.Read("victim.txt"), "keep me\n");
  EXPECT_EQ(fs::status(box.sb.Path("victim.txt")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::is_symlink(box.sb.Path(kScriptFile)));
  EXPECT_NE(box.sb.Read(kScriptFile).find("util.c"), std::string::npos);
  EXPECT_NE(fs::status(box.sb.Path(kScriptFile)).permissions() & fs::perms::owner_exec,
            fs::perms::none);
}
#endif

// More objects than one command line of the system can hold (on Windows a
// program of 520 objects in a deep directory): they reach the linker
// through a response file, and the program is made.
TEST(HostileScale, ALinkLongerThanTheSystemStartsGoesThroughAResponseFile) {
#ifdef _WIN32
  BuildSandbox box(kMingw);
#else
  BuildSandbox box(kGcc);
#endif
  const std::string dir = "deep" + std::string(1, kSep) + std::string(150, 'd') + kSep;
  const std::size_t count = os::MaxCommandLength() / (dir.size() + 8) + 20;
  std::string project = "guilib=\noutname=main\n";
  for (std::size_t i = 0; i < count; ++i) project += dir + "o" + std::to_string(i) + ".o\n";
  box.sb.Write("big.wdprj", project);
  RunResult r = box.Run({"big.wdprj"});
  EXPECT_EQ(r.exit_code, 0) << r.output.substr(0, 2000);
  EXPECT_TRUE(EndsWith(r.output, Result(kOut + " created successfully!")))
      << r.output.substr(r.output.size() - std::min<std::size_t>(r.output.size(), 500));
  const std::vector<std::string> log = box.Log();
  ASSERT_EQ(log.size(), 1u);
  for (std::size_t i : {std::size_t{0}, count - 1}) {
    EXPECT_NE(log[0].find(" " + dir + "o" + std::to_string(i) + ".o "), std::string::npos) << i;
  }
  EXPECT_FALSE(box.sb.Exists("main_objs.rsp")) << "erased with the intermediate files";
}

// 100,000 lines: comments, blank lines, sources and sources whose
// condition fails, in turn.
std::string HundredThousandLines(std::vector<std::string>& names) {
  std::string text;
  for (int n = 0; n < 100000; ++n) {
    const std::string number = std::to_string(n);
    if (n % 4 == 0) text += "# comment " + number + "\n";
    if (n % 4 == 1) text += "  \r\n";
    if (n % 4 == 2) {
      names.push_back("s" + number);
      text += names.back() + ".c\n";
    }
    if (n % 4 == 3) text += "{nokeyword}d" + number + ".c\n";
  }
  return text;
}

// Runs tolvexc in create-script mode on a project file of 100,000 lines
// followed by `tail`; the run must end as usual with the whole script.
void ExpectScriptOfBigProject(BuildSandbox& box, const std::string& tail,
                              const std::string& cflags) {
  std::vector<std::string> names;
  box.sb.Write("big.wdprj", HundredThousandLines(names) + tail);
  RunResult r = box.Run({"-creatscr", "big.wdprj"});
  EXPECT_EQ(r.output, kLineEnd + "Read options from " + box.S("tolvex.ini") + kLineEnd + kLineEnd +
                          "User params: {}" + kLineEnd +
                          "Harbour: No Guilib: Yes BuildRes: Yes GuiFlags: Yes Mt mode:No" +
                          kLineEnd);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(SameBytes(box.sb.Read(kScriptFile), MingwScript(box, names, cflags)));
}

TEST(HostileScale, ProjectFileOfAHundredThousandLinesGivesTheWholeScript) {
  BuildSandbox box(kMingw);
  ExpectScriptOfBigProject(box, "", "-c -Wall");
}

// The bound on what includes add leaves the project file's own lines out.
TEST(HostileScale, ProjectFileOfAHundredThousandLinesMayIncludeAFile) {
  BuildSandbox box(kMingw);
  box.sb.Write("common.inc", "cflags=-DBIG\n");
  ExpectScriptOfBigProject(box, "@common.inc\n", "-c -Wall -DBIG");
}

TEST(HostileScale, ResponseFileOfAMegabyte) {
  BuildSandbox box(kMingw);
  std::vector<std::string> names;
  std::string text;
  for (int n = 0; n < 100000; ++n) {
    names.push_back("r" + std::to_string(1000000 + n).substr(1));
    text += names.back() + ".c\n";
  }
  box.sb.Write("files.rsp", text);
  RunResult r = box.Run({"-creatscr", "@files.rsp"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(SameBytes(box.sb.Read(kScriptFile), MingwScript(box, names, "-c -Wall")));
}

}  // namespace
}  // namespace tolvex::testing
