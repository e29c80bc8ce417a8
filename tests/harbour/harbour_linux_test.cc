// What a Linux user meets with the real Harbour and gcc: the default
// terminal and the ones a program must request, make mode, -clean, the
// shell script of -creatscr, and the messages of a failed compile.
#ifndef _WIN32

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "harbour/harbour_sandbox.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

// The terminal of a plain program is gttrm: the text is there among its
// screen control sequences.
TEST_F(RealHarbour, PlainHelloUsesTheDefaultTerminal) {
  WriteIni();
  box.Write("hello.prg", "PROCEDURE Main()\n   ? \"Hello, world\"\nRETURN\n");
  RunResult r = Build({"hello.prg", "-gui="});
  EXPECT_TRUE(EndsWith(r.output, Succeeded("hello"))) << r.output;
  EXPECT_NE(RunProgram("hello").find("Hello, world"), std::string::npos);
}

struct TerminalCase {
  const char* option;   // what the command line says
  const char* request;  // what the program says
};

class Terminal : public RealHarbour, public ::testing::WithParamInterface<TerminalCase> {};

// A terminal library is linked only when something asks for one of its
// symbols: the program names it with REQUEST HB_GT_<NAME>_DEFAULT, and -gt
// puts the library on the link line.
TEST_P(Terminal, RequestedInTheProgramAndLinkedWithGt) {
  WriteIni();
  box.Write("hello.prg", "REQUEST " + std::string(GetParam().request) +
                             "\nPROCEDURE Main()\n   ? \"Hello, world\"\nRETURN\n");
  RunResult r = Build({"hello.prg", GetParam().option});
  EXPECT_TRUE(EndsWith(r.output, Succeeded("hello"))) << r.output;
  EXPECT_EQ(RunProgram("hello"), "\nHello, world");
}

// Without -gt the request finds no library: the linker says so.
TEST_P(Terminal, RequestWithoutGtFailsToLink) {
  WriteIni();
  box.Write("hello.prg", "REQUEST " + std::string(GetParam().request) +
                             "\nPROCEDURE Main()\n   ? \"Hello, world\"\nRETURN\n");
  RunResult r = Build({"hello.prg", "-gui="});
  EXPECT_NE(r.output.find("undefined reference to `HB_FUN_" + std::string(GetParam().request) + "'"),
            std::string::npos)
      << r.output;
  EXPECT_TRUE(EndsWith(r.output, "=== Error. Can't create hello ===\n")) << r.output;
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(box.Exists("hello"));
}

INSTANTIATE_TEST_SUITE_P(RealHarbour, Terminal,
                         ::testing::Values(TerminalCase{"-gtcgi", "HB_GT_CGI_DEFAULT"},
                                           TerminalCase{"-gtstd", "HB_GT_STD_DEFAULT"}),
                         [](const auto& info) { return std::string(info.param.option + 1); });

// Make mode through a project file: nothing is compiled when nothing
// changed, and only the changed source when one did.
TEST_F(RealHarbour, MakeModeCompilesOnlyWhatChanged) {
  WriteIni();
  box.Write("app.wdprj", "makemode=on\nobjpath=obj\ngtlib=gtcgi\nmain.prg\nwords.prg\ntwice.c\n");
  box.Write("main.prg", CgiProgram("   ? Label(), C_TWICE( 2 )\n"));
  box.Write("words.prg", "FUNCTION Label()\nRETURN \"first\"\n");
  box.Write("twice.c", "#include \"hbapi.h\"\nHB_FUNC( C_TWICE ) { hb_retni( hb_parni( 1 ) * 2 ); }\n");
  RunResult first = Build({"app"});
  EXPECT_TRUE(EndsWith(first.output, Succeeded("main"))) << first.output;
  EXPECT_EQ(Count(first.output, "/bin/harbour "), 2u) << first.output;
  EXPECT_EQ(RunProgram("main"), "\nfirst          4");

  RunResult second = Build({"app"});
  EXPECT_TRUE(EndsWith(second.output, Succeeded("main"))) << second.output;
  EXPECT_EQ(Count(second.output, "/bin/harbour "), 0u) << second.output;
  EXPECT_EQ(Count(second.output, "gcc -c"), 0u) << second.output;

  box.Write("words.prg", "FUNCTION Label()\nRETURN \"second\"\n");
  fs::last_write_time(box.Path("words.prg"),
                      fs::last_write_time(box.Path("obj/gcc/words.c")) + std::chrono::seconds(1));
  RunResult third = Build({"app"});
  EXPECT_EQ(Count(third.output, "/bin/harbour "), 1u) << third.output;
  EXPECT_NE(third.output.find(" words.prg\n"), std::string::npos) << third.output;
  EXPECT_EQ(Count(third.output, "gcc -c"), 1u) << third.output;
  EXPECT_NE(third.output.find("obj/gcc/words.c\n"), std::string::npos) << third.output;
  EXPECT_EQ(RunProgram("main"), "\nsecond          4");
}

// A project with a library sub-project, built in make mode, then cleaned.
TEST_F(RealHarbour, CleanLeavesExactlyTheUsersFiles) {
  WriteIni();
  box.Write("app.wdprj",
            "makemode=on\nobjpath=obj\ngtlib=gtcgi\nlibspath=out\nlibs=twice\nmain.prg\n"
            ":project\ntarget=lib\noutpath=out\ntwice.c\nhalf.prg\n");
  box.Write("main.prg", CgiProgram("   ? C_TWICE( Half( 8 ) )\n"));
  box.Write("half.prg", "FUNCTION Half( n )\nRETURN n / 2\n");
  box.Write("twice.c", "#include \"hbapi.h\"\nHB_FUNC( C_TWICE ) { hb_retni( hb_parni( 1 ) * 2 ); }\n");
  const std::set<std::string> users = Files();
  RunResult build = Build({"app"});
  ASSERT_TRUE(EndsWith(build.output, Succeeded("main"))) << build.output;
  EXPECT_EQ(RunProgram("main"), "\n         8");
  EXPECT_TRUE(box.Exists("obj/gcc/main.o"));
  EXPECT_TRUE(box.Exists("out/libtwice.a"));

  RunResult clean = Build({"app", "-clean"});
  EXPECT_EQ(clean.exit_code, 0) << clean.output;
  EXPECT_EQ(Files(), users) << clean.output;
}

// The script is run by sh in a copy of the user's files alone, where
// tolvexc never ran.
TEST_F(RealHarbour, WrittenScriptBuildsTheSameProgramInACleanCopy) {
  WriteIni();
  box.Write("app.wdprj", "objpath=obj\ngtlib=gtcgi\n$ANSWER=21\nprgflags=-dANSWER=$ANSWER\n"
                         "main.prg\ntwice.c\n");
  box.Write("main.prg", CgiProgram("   ? C_TWICE( ANSWER )\n"));
  box.Write("twice.c", "#include \"hbapi.h\"\nHB_FUNC( C_TWICE ) { hb_retni( hb_parni( 1 ) * 2 ); }\n");
  const std::set<std::string> users = Files();
  RunResult script = Build({"app", "-creatscr"});
  EXPECT_EQ(script.exit_code, 0) << script.output;
  EXPECT_FALSE(box.Exists("main"));
  for (const std::string& name : users) {
    box.Write("copy/" + name, box.Read(name));
  }
  box.Write("copy/_wdprj.sh", box.Read("_wdprj.sh"));

  RunResult built = Build({"app"});
  ASSERT_TRUE(EndsWith(built.output, Succeeded("main"))) << built.output;
  const std::string expected = RunProgram("main");
  EXPECT_EQ(expected, "\n        42");

  RunScript("copy");
  EXPECT_EQ(RunProgram("copy/main"), expected) << box.Read("_wdprj.sh");
}

struct BrokenSource {
  const char* name;
  const char* text;
  const char* message;  // what the tool says, shown by tolvexc
};

class BrokenBuild : public RealHarbour, public ::testing::WithParamInterface<BrokenSource> {};

TEST_P(BrokenBuild, ShowsTheToolsMessageAndStops) {
  WriteIni();
  box.Write("main.prg", CgiProgram("   ? \"never\"\n"));
  box.Write(GetParam().name, GetParam().text);
  RunResult r = Build({"-gtcgi", GetParam().name, "main.prg"});
  EXPECT_NE(r.output.find(GetParam().message), std::string::npos) << r.output;
  EXPECT_TRUE(EndsWith(r.output, "=== Error... ===\n")) << r.output;
  EXPECT_EQ(r.output.find("*** main.c ***"), std::string::npos) << r.output;
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(box.Exists("bad"));
  EXPECT_FALSE(box.Exists("main"));
}

INSTANTIATE_TEST_SUITE_P(
    RealHarbour, BrokenBuild,
    ::testing::Values(
        BrokenSource{"bad.prg", "PROCEDURE Main()\n   IF\nRETURN\n", "bad.prg(2) Error E0020  Incomplete statement or unbalanced delimiters"},
        BrokenSource{"bad.c", "int f(void) { return undeclared; }\n",
                     "error: 'undeclared' undeclared"}),
    [](const auto& info) { return std::string(info.param.name).substr(4); });

// Ctrl-C while the real gcc compiles: its cc1 waits for a header that is
// a named pipe, opened by the test (so the compile is known to be under
// way). gcc and cc1 end with tolvexc, which dies by the signal, and what
// the build made for itself (Harbour's C file) is gone; the next build,
// with an ordinary header, makes a program that runs.
TEST_F(RealHarbour, CtrlCDuringACompileEndsGccAndItsCompiler) {
  WriteIni();
  box.Write("main.prg", CgiProgram("   ? C_ANSWER()\n"));
  box.Write("answer.c", "#include \"hbapi.h\"\n#include \"slow.h\"\n"
                        "HB_FUNC( C_ANSWER ) { hb_retni( ANSWER ); }\n");
  auto With = [](std::vector<std::string> args, const char* a, const char* b) {
    args.insert(args.end(), {a, b});
    return args;
  };
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-gtcgi"}, std::vector<std::string>{"-gtcgi", "-jobs=2"}}) {
    SCOPED_TRACE(args.size() == 1 ? "serial" : "-jobs=2");
    for (const char* made : {"main", "main.o", "answer.o", "main.c", "slow.h"}) {
      fs::remove(box.Path(made));
    }
    ASSERT_EQ(::mkfifo(box.Path("slow.h").c_str(), 0600), 0);
    std::promise<long> started;
    StartOptions start;
    start.started = [&started](long pid) { started.set_value(pid); };
    std::future<RunResult> build = std::async(std::launch::async, [&, args] {
      return Build(With(args, "main.prg", "answer.c"), "", {}, start);
    });
    const pid_t tolvexc = static_cast<pid_t>(started.get_future().get());
    ASSERT_GT(tolvexc, 0);
    // Opens once cc1 has the header open for reading, unless the build ends
    // first (a fault; then nothing would ever read it).
    int header = -1;
    while ((header = ::open(box.Path("slow.h").c_str(), O_WRONLY | O_NONBLOCK)) < 0 &&
           build.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    }
    ASSERT_GE(header, 0) << build.get().output;
    ::kill(tolvexc, SIGINT);
    const RunResult r = build.get();
    EXPECT_TRUE(WIFSIGNALED(r.wait_status) && WTERMSIG(r.wait_status) == SIGINT) << r.output;
    pollfd reader{header, POLLOUT, 0};
    ASSERT_EQ(::poll(&reader, 1, 0), 1);
    EXPECT_TRUE(reader.revents & POLLERR) << "cc1 still holds the header";
    ::close(header);
    EXPECT_FALSE(box.Exists("answer.o"));
    EXPECT_FALSE(box.Exists("main.c")) << "Harbour's C file stays after the interruption";

    fs::remove(box.Path("slow.h"));
    box.Write("slow.h", "#define ANSWER 42\n");
    const RunResult again = Build(With(args, "main.prg", "answer.c"));
    EXPECT_TRUE(EndsWith(again.output, Succeeded("main"))) << again.output;
    EXPECT_EQ(RunProgram("main"), Printed({"        42"}));
  }
}

}  // namespace
}  // namespace tolvex::testing

#endif
