// Harbour programs built with the real Harbour and C compiler and run, on
// Linux with gcc and on Windows (under Wine) with MinGW: from the command
// line, with a C function, with a library of their own, from a project file,
// and the Harbour example as its README builds it.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "harbour/harbour_sandbox.h"
#include "os/command_words.h"

namespace tolvex::testing {
namespace {

const char kTwiceC[] =
    "#include \"hbapi.h\"\n"
    "\n"
    "HB_FUNC( C_TWICE )\n"
    "{\n"
    "   hb_retni( hb_parni( 1 ) * 2 );\n"
    "}\n";

const char kGreetPrg[] =
    "FUNCTION Greet( cName )\n"
    "RETURN \"Hello, \" + C_UPPER( cName ) + \"!\"\n";

const char kUpperC[] =
    "#include <ctype.h>\n"
    "#include <string.h>\n"
    "#include \"hbapi.h\"\n"
    "\n"
    "HB_FUNC( C_UPPER )\n"
    "{\n"
    "   const char * text = hb_parcx( 1 );\n"
    "   HB_SIZE len = strlen( text ), i;\n"
    "   char * upper = ( char * ) hb_xgrab( len + 1 );\n"
    "   for( i = 0; i <= len; i++ )\n"
    "      upper[ i ] = ( char ) toupper( ( unsigned char ) text[ i ] );\n"
    "   hb_retclen_buffer( upper, len );\n"
    "}\n";

TEST_F(RealHarbour, HelloFromTheCommandLine) {
  WriteIni();
  box.Write("hello.prg", CgiProgram("   ? \"Hello, world\"\n"));
  RunResult r = Build({"hello.prg", "-gtcgi"});
  EXPECT_TRUE(EndsWith(r.output, Succeeded(std::string("hello") + kExe))) << r.output;
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(RunProgram("hello"), Printed({"Hello, world"}));
  EXPECT_EQ(Files(), (std::set<std::string>{"hello.prg", "tolvex.ini", std::string("hello") + kExe}));
}

TEST_F(RealHarbour, CFunctionInMultithreadModeWithAnObjectDirectory) {
  WriteIni();
  box.Write("main.prg", CgiProgram("   ? C_TWICE( 21 )\n   ? hb_mtvm()\n"));
  box.Write("twice.c", kTwiceC);
  RunResult r = Build({"-mt", "-obobj", "-gtcgi", "main.prg", "twice.c"});
  EXPECT_NE(r.output.find("Mt mode:Yes"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("-lhbvmmt"), std::string::npos) << r.output;
  EXPECT_TRUE(EndsWith(r.output, Succeeded(std::string("main") + kExe))) << r.output;
  EXPECT_EQ(RunProgram("main"), Printed({"        42", ".T."}));
  EXPECT_TRUE(box.Exists(std::string("obj/") + kCompilerId));
  EXPECT_EQ(Files(), (std::set<std::string>{"main.prg", "twice.c", "tolvex.ini",
                                            std::string("main") + kExe}));
}

// Sources, objects and the program in directories with blanks: each tool
// gets each name whole, and the program runs.
TEST_F(RealHarbour, NamesWithBlanksReachEveryToolWhole) {
  WriteIni();
  box.Write("src dir/main.prg", CgiProgram("   ? C_TWICE( 21 )\n"));
  box.Write("src dir/c twice.c", kTwiceC);
  box.MakeDir("out dir");
  RunResult r = Build({"-gtcgi", "-obobj dir", "-o" + box.Path("out dir/my app"),
                       box.Path("src dir/main.prg"), box.Path("src dir/c twice.c")});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(EndsWith(r.output, Succeeded(box.Path("out dir/my app") + kExe))) << r.output;
  std::string output;
  int code = -1;
#ifdef _WIN32
  const std::string program = QuoteWindowsWord(box.Path("out dir/my app") + kExe);
#else
  const std::string program = QuoteWord(box.Path("out dir/my app"));
#endif
  ASSERT_EQ(os::RunCommand(program, [&](std::string_view chunk) { output.append(chunk); }, &code),
            os::kRunStarted);
  EXPECT_EQ(output, Printed({"        42"}));
  EXPECT_EQ(code, 0);
}

// Harbour says so and exits 1: the build stops there.
TEST_F(RealHarbour, AMissingSourceStopsTheBuild) {
  WriteIni();
  RunResult r = Build({"-gtcgi", "nothere.prg"});
  EXPECT_NE(r.output.find("Cannot open nothere.prg, assumed external"), std::string::npos)
      << r.output;
  EXPECT_TRUE(EndsWith(r.output, "=== Error... ===" + std::string(kEol))) << r.output;
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(RealHarbour, LibraryMadeWithLibThenLinkedWithLAndL) {
  WriteIni();
  box.Write("greet.prg", kGreetPrg);
  box.Write("upper.c", kUpperC);
  RunResult lib = Build({"-lib", "-gui=", "-oout/greet", "greet.prg", "upper.c"});
  EXPECT_EQ(lib.exit_code, 0) << lib.output;
  EXPECT_TRUE(box.Exists("out/libgreet.a")) << lib.output;
  box.Write("main.prg", CgiProgram("   ? Greet( \"harbour\" )\n"));
  RunResult program = Build({"main.prg", "-gtcgi", "-lgreet", "-Lout"});
  EXPECT_TRUE(EndsWith(program.output, Succeeded(std::string("main") + kExe))) << program.output;
  EXPECT_EQ(RunProgram("main"), Printed({"Hello, HARBOUR!"}));
}

// Without the C++ runtime the link fails with undefined references to
// std::string's members and, on MinGW, __gxx_personality_seh0.
TEST_F(RealHarbour, CppSourceIsLinkedWithTheCppRuntime) {
  WriteIni();
  box.Write("main.prg", CgiProgram("   ? CPP_GREETING( \"C++\" )\n"));
  box.Write("greeting.cpp",
            "#include <stdexcept>\n"
            "#include <string>\n"
            "#include \"hbapi.h\"\n"
            "\n"
            "HB_FUNC( CPP_GREETING )\n"
            "{\n"
            "   std::string text;\n"
            "   try {\n"
            "      text = std::string( \"Hello, \" ) + hb_parcx( 1 );\n"
            "      throw std::runtime_error( text );\n"
            "   } catch( const std::exception & e ) {\n"
            "      text = std::string( e.what() ) + \"!\";\n"
            "   }\n"
            "   hb_retc( text.c_str() );\n"
            "}\n");
  RunResult r = Build({"main.prg", "greeting.cpp", "-gtcgi"});
  EXPECT_TRUE(EndsWith(r.output, Succeeded(std::string("main") + kExe))) << r.output;
#ifdef _WIN32
  EXPECT_EQ(RunProgram("main", WindowsPath(TOLVEX_MINGW_RUNTIME_DIR)), Printed({"Hello, C++!"}));
#else
  EXPECT_EQ(RunProgram("main"), Printed({"Hello, C++!"}));
#endif
}

// hbct, linked into every program, calls the Windows network API for
// NETREDIR(): without mpr the link fails with undefined WNetGetConnectionW.
TEST_F(RealHarbour, ProgramUsingHbctsNetworkFunctionsLinks) {
  WriteIni();
  box.Write("main.prg", CgiProgram("   ? NetRedir( \"X:\", \"\\\\nosuch\\share\" )\n"));
  RunResult r = Build({"main.prg", "-gtcgi"});
  EXPECT_TRUE(EndsWith(r.output, Succeeded(std::string("main") + kExe))) << r.output;
  EXPECT_EQ(RunProgram("main"), Printed({".F."}));
}

// A library sub-project with a Harbour and a C source, a condition on the
// platform, a keyword condition, a variable and a wildcard with exclusions.
void WriteProject(const Sandbox& box) {
  box.Write("app.wdprj",
            "$SRC=src\n"
            "objpath=obj\n"
            "gtlib=gtcgi\n"
            "outname=app\n"
            "libspath=out\n"
            "libs=greet\n"
            "{unix}prgflags=-dON_UNIX\n"
            "{loud}prgflags=-dLOUD\n"
            "srcpath=$SRC\n"
            "*.prg -(old.prg)\n"
            ":project\n"
            "target=lib\n"
            "srcpath=lib\n"
            "outpath=out\n"
            "greet.prg\n"
            "upper.c\n");
  box.Write("src/main.prg", CgiProgram("   ? Greet( Where() )\n#ifdef LOUD\n   ? \"LOUD\"\n#endif\n"));
  box.Write("src/where.prg",
            "FUNCTION Where()\n#ifdef ON_UNIX\nRETURN \"unix\"\n#else\nRETURN \"windows\"\n#endif\n");
  box.Write("src/old.prg", "this is not Harbour\n");
  box.Write("lib/greet.prg", kGreetPrg);
  box.Write("lib/upper.c", kUpperC);
}

TEST_F(RealHarbour, ProjectFileWithALibrarySubProject) {
  WriteIni();
  WriteProject(box);
#ifdef _WIN32
  const std::string where = "WINDOWS";
#else
  const std::string where = "UNIX";
#endif
  RunResult r = Build({"app"});
  EXPECT_TRUE(EndsWith(r.output, Succeeded(std::string("app") + kExe))) << r.output;
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(box.Exists("out/libgreet.a"));
  EXPECT_EQ(r.output.find("old.prg"), std::string::npos) << r.output;
  EXPECT_EQ(RunProgram("app"), Printed({"Hello, " + where + "!"}));

  RunResult loud = Build({"app", "-{loud}"});
  EXPECT_EQ(loud.exit_code, 0) << loud.output;
  EXPECT_EQ(RunProgram("app"), Printed({"Hello, " + where + "!", "LOUD"}));
}

// examples/harbour, built as its README says on a machine whose tolvex.ini
// does not exist yet: the first run finds Harbour through HB_PATH and the
// compiler on PATH.
TEST_F(RealHarbour, HarbourExampleBuildsAndRuns) {
  std::filesystem::copy(std::string(TOLVEX_SOURCE_DIR) + "/examples/harbour", box.Path("example"),
                        std::filesystem::copy_options::recursive);
#ifdef _WIN32
  RunResult r = Build({"shop"}, "example", {{"HB_PATH", harbour()}});
#else
  RunResult r = Build({"shop"}, "example", {{"HB_PATH", harbour()}, {"PATH", kSystemPath}});
#endif
  EXPECT_NE(r.output.find("Update options in " + box.Path("prog/tolvex.ini")), std::string::npos)
      << r.output;
  EXPECT_TRUE(EndsWith(r.output, Succeeded(std::string("shop") + kExe))) << r.output;
  EXPECT_EQ(r.exit_code, 0);
  const std::vector<std::string> receipt = {"Item          Qty     Price      Total",
                                            "------------------------------------------",
                                            "Apples          3      0.50       1.50",
                                            "Bread           1      2.25       2.25",
                                            "Coffee          2      4.80       9.60",
                                            "------------------------------------------",
                                            "Total                            13.35",
                                            "Receipt no. 0042"};
  EXPECT_EQ(RunProgram("example/shop"), Printed(receipt));
  // The example's README shows the same receipt.
  std::string block;
  for (const std::string& line : receipt) block += "    " + line + "\n";
  EXPECT_NE(box.Read("example/README.md").find(block), std::string::npos);
  const std::string ini = box.Read("prog/tolvex.ini");
  EXPECT_NE(ini.find("harbour_path=" + harbour()), std::string::npos) << ini;
}

// -jobs=8 against the serial build of the same sources, once when all is
// well and once with a syntax error in the middle: the same bytes, exit
// status and files, and the same program.
TEST_F(RealHarbour, ParallelBuildPrintsAndLeavesWhatTheSerialBuildDoes) {
  WriteIni();
  Build({});  // lets tolvexc write back what it adds to tolvex.ini
  std::vector<std::string> args = {"-gtcgi", "-obobj", "main.prg", "twice.c"};
  std::string body = "   LOCAL nSum := 0\n";
  for (int i = 1; i <= 12; ++i) {
    const std::string n = std::to_string(i);
    box.Write("m" + n + ".prg", "FUNCTION F" + n + "()\nRETURN " + n + "\n");
    body += "   nSum += F" + n + "()\n";
    args.push_back("m" + n + ".prg");
  }
  box.Write("main.prg", CgiProgram(body + "   ? C_TWICE( nSum )\n"));
  box.Write("twice.c", kTwiceC);
  std::vector<std::string> parallel_args = args;
  parallel_args.push_back("-jobs=8");

  const RunResult serial = Build(args);
  ASSERT_EQ(serial.exit_code, 0) << serial.output;
  const std::set<std::string> serial_files = Files();
  EXPECT_EQ(RunProgram("main"), Printed({"       156"}));
  std::filesystem::remove(box.Path(std::string("main") + kExe));
  const RunResult parallel = Build(parallel_args);
  EXPECT_EQ(parallel.output, serial.output);
  EXPECT_EQ(parallel.exit_code, 0);
  EXPECT_EQ(Files(), serial_files);
  EXPECT_EQ(RunProgram("main"), Printed({"       156"}));

  std::filesystem::remove(box.Path(std::string("main") + kExe));
  box.Write("m7.prg", "FUNCTION F7(\nRETURN 7\n");
  const RunResult serial_error = Build(args);
  EXPECT_EQ(serial_error.exit_code, 1) << serial_error.output;
  const std::set<std::string> files_after_error = Files();
  const RunResult parallel_error = Build(parallel_args);
  EXPECT_EQ(parallel_error.output, serial_error.output);
  EXPECT_EQ(parallel_error.exit_code, 1);
  EXPECT_EQ(Files(), files_after_error);
}

}  // namespace
}  // namespace tolvex::testing
