// Harbour programs built with the real Harbour and C compiler and run, on
// Linux with gcc and on Windows (under Wine) with MinGW: from the command
// line, with a C function, with a library of their own, from a project file,
// and the Harbour example as its README builds it.
#include <filesystem>

#include "harbour/harbour_sandbox.h"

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

}  // namespace
}  // namespace tolvex::testing
