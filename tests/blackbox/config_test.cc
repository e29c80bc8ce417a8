// tolvexc finds, reads and writes back its tolvex.ini.
#include <gtest/gtest.h>

#include "blackbox/expected_output.h"
#include "support/sandbox.h"

namespace tolvex::testing {
namespace {

#ifdef _WIN32
// The separator between the directories of PATH, as opposed to kSep, which stands inside a path.
const std::string kPathListSep = ";";
#else
const std::string kPathListSep = ":";
#endif

TEST(Configuration, AFirstRunWritesTheDefaultsBesideTheProgram) {
  Sandbox box;
  const std::string ini = box.ProgramDir() + "tolvex.ini";
  RunResult first = box.Run({});
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(first.output, UpdateOptions(ini) + UsageText());
  EXPECT_EQ(box.Read("prog/tolvex.ini"), WrittenIni({}));

  // The second run finds a complete file, so it announces only the reading and leaves the text as
  // it was.
  RunResult second = box.Run({});
  EXPECT_EQ(second.output, ReadOptions(ini) + UsageText());
  EXPECT_EQ(box.Read("prog/tolvex.ini"), WrittenIni({}));
}

TEST(Configuration, RecordsHarbourAndTheCompilersFoundOnPath) {
  Sandbox box;
  box.Write("hb/bin/" + std::string(kFoundTools[0]), "");
  // This puts a Harbour compiler into bin as well, so there are two on PATH and the expected
  // hb/bin shows that the earlier directory wins.
  for (const char* tool : kFoundTools) box.Write("bin/" + std::string(tool), "");
  const std::string hb_bin = box.Path("hb/bin");
  // Cuts at the first "/bin" (or "\bin"), turning ".../hb/bin" into ".../hb". The sandbox's own
  // path must therefore not contain that text earlier on.
  const std::string root = hb_bin.substr(0, hb_bin.find(kSep + "bin"));
  // The search has to pass a directory without tools first. The separator after hb_bin must not
  // reach the file, where the path is expected without it.
  const std::map<std::string, std::string> env = {
      {"PATH", box.Path("empty") + kPathListSep + hb_bin + kSep + kPathListSep + box.BinDir()}};

  RunResult first = box.Run({"-q"}, env);
  const std::string ini = box.ProgramDir() + "tolvex.ini";
  EXPECT_EQ(first.output, UpdateOptions(ini) + UsageText());
  const std::string written = box.Read("prog/tolvex.ini");
  EXPECT_EQ(written, WrittenIni({root, hb_bin, root + kSep + "include", box.BinDir()}));

  // The next run knows it all from the file, even with nothing on PATH.
  RunResult second = box.Run({}, {{"PATH", box.Path("empty")}});
  EXPECT_EQ(second.output, ReadOptions(ini) + UsageText());
  EXPECT_EQ(box.Read("prog/tolvex.ini"), written);
}

TEST(Configuration, TakesHarbourFromTheEnvironmentAsGiven) {
  Sandbox box;
  // The root ends in a separator on purpose. It is kept and another is added behind it, so the
  // expected bin directory reads "harbour//bin" with a doubled separator.
  const std::string hb = box.Path("harbour") + kSep;
  box.InstallFake("tool", "harbour/bin/harbour");
  box.Run({}, {{"HB_PATH", hb}});
  EXPECT_EQ(box.Read("prog/tolvex.ini"),
            WrittenIni({hb, hb + kSep + "bin", hb + kSep + "include", ""}));
}

// A first run without any Harbour leaves the Harbour paths empty, so that
// the run that finds Harbour fills them all, its library directory included.
TEST(Configuration, ARunWithoutHarbourLeavesItsPathsForALaterRunToFill) {
  Sandbox box;
  // This run creates the file with empty Harbour keys. The later run must treat those as unset,
  // not as a choice to keep.
  box.Run({});
  const std::string hb = box.Path("harbour");
  box.InstallFake("tool", "harbour/bin/harbour");
  box.Run({}, {{"HB_PATH", hb}});
  EXPECT_EQ(box.Read("prog/tolvex.ini"),
            WrittenIni({hb, hb + kSep + "bin", hb + kSep + "include", ""}));
}

// A wrong HB_PATH (no Harbour compiler in its bin directory) serves the run,
// which says so, but is not written; the run with the right one then builds.
TEST(Configuration, AWrongHarbourRootDoesNotStick) {
  Sandbox box;
  // With a C compiler in place the run can fail over Harbour instead of ending with "C compiler
  // not found".
  box.InstallFake("tool", "bin/gcc");
  box.Write("main.prg", "");
  const std::string wrong = box.Path("wrong");
  // The bin directory exists but is empty, so it is the missing compiler that makes the root
  // wrong, not a missing directory.
  box.MakeDir("wrong/bin");
  RunResult first = box.Run({"main.prg"}, {{"HB_PATH", wrong}});
  EXPECT_EQ(first.exit_code, 1);
  EXPECT_NE(first.output.find("Empty or wrong harbour executables path"), std::string::npos)
      << first.output;
  EXPECT_NE(first.output.find(wrong), std::string::npos) << first.output;
  const std::string unsaved = box.Read("prog/tolvex.ini");
  EXPECT_NE(unsaved.find(Lines("[HARBOUR]\nharbour_path=\nharbour_bin_path=\n"
                               "harbour_include_path=\n")),
            std::string::npos)
      << unsaved;
  // Searching the whole file also covers harbour_lib_path, which is derived from the root but
  // stands in the compiler section.
  EXPECT_EQ(unsaved.find(wrong), std::string::npos) << unsaved;
  const std::string hb = box.Path("harbour");
  box.InstallFake("tool", "harbour/bin/harbour");
  box.Run({}, {{"HB_PATH", hb}});
  const std::string saved = box.Read("prog/tolvex.ini");
  EXPECT_NE(saved.find(Lines("[HARBOUR]\nharbour_path=" + hb + "\nharbour_bin_path=" + hb + kSep +
                             "bin\nharbour_include_path=" + hb + kSep + "include\n")),
            std::string::npos)
      << saved;
  // Only the start of the value is compared, as the rest depends on platform and compiler, such as
  // /lib/linux/gcc.
  EXPECT_NE(saved.find(Lines("\nharbour_lib_path=" + hb + kSep + "lib")), std::string::npos)
      << saved;
}

TEST(Configuration, AFileInTheCurrentDirectoryComesFirst) {
  Sandbox box;
  box.Write("prog/tolvex.ini", "[VIEW]\nfont=from program\n");
  // CRLF input is used on every platform. The file is written back with the platform's own line
  // ends, which the check on the font line relies on.
  box.Write("work/tolvex.ini", "[VIEW]\r\nfont=from work\r\n");
  const std::string ini = box.Path("work/tolvex.ini");
  RunResult run = box.Run({}, {}, "work");
  // Both messages appear because the file holds a single key: it is read, then completed with the
  // defaults and written. The program's copy must stay byte for byte the same.
  EXPECT_EQ(run.output, ReadOptions(ini) + UpdateOptions(ini) + UsageText());
  EXPECT_NE(box.Read("work/tolvex.ini").find(Lines("\nfont=from work\n")), std::string::npos);
  EXPECT_EQ(box.Read("prog/tolvex.ini"), "[VIEW]\nfont=from program\n");
}

TEST(Configuration, TheIniOptionNamesAnotherFile) {
  Sandbox box;
  // This text is no complete configuration, so loading the file would rewrite it. Finding it
  // unchanged proves that it was left alone.
  box.Write("prog/tolvex.ini", "untouched");
  RunResult run = box.Run({"-ini=other.ini"});
  const std::string ini = box.ProgramDir() + "other.ini";
  EXPECT_EQ(run.output, UpdateOptions(ini) + UsageText());
  EXPECT_EQ(box.Read("prog/other.ini"), WrittenIni({}));
  EXPECT_EQ(box.Read("prog/tolvex.ini"), "untouched");
}

// An absolute name is the file itself, neither below the current directory
// nor below the program's one.
TEST(Configuration, TheIniOptionTakesAnAbsoluteNameAsItIs) {
  Sandbox box;
  box.Write("prog/tolvex.ini", "untouched");
  const std::string ini = box.Path("conf/mine.ini");
  box.Write("conf/mine.ini", "[VIEW]\nfont=mine\n");
  // Both spellings of the option are tried on the same file. The first run completes it and
  // announces an update too, while the second finds it complete, so only the start of the output
  // is compared.
  for (const std::string& option : {"-ini=" + ini, "-i" + ini}) {
    RunResult run = box.Run({option}, {}, "conf");
    EXPECT_EQ(run.output.substr(0, ReadOptions(ini).size()), ReadOptions(ini)) << option;
    EXPECT_NE(box.Read("conf/mine.ini").find(Lines("\nfont=mine\n")), std::string::npos);
  }
  // A file that does not exist yet is written there.
  const std::string fresh = box.Path("conf/fresh.ini");
  RunResult run = box.Run({"-ini=" + fresh});
  EXPECT_EQ(run.output, UpdateOptions(fresh) + UsageText());
  EXPECT_EQ(box.Read("conf/fresh.ini"), WrittenIni({}));
  EXPECT_EQ(box.Read("prog/tolvex.ini"), "untouched");
}

TEST(Configuration, AHandWrittenCompilerSectionIsCompleted) {
  Sandbox box;
  // The input mixes cases, numbers its section 9 and its variable 3, and ends bin_path in a
  // separator. A comment and a section with nothing but an id stand before it.
  box.Write("prog/tolvex.ini",
            "; mine\n[c_compiler]\nid=lost\n[C_COMPILER_9]\nID=own\nfamily=mingw\n"
            "bin_path=" + box.Path("cc") + kSep + "\nenv_3=TOOLS=on\n");
  const std::string ini = box.ProgramDir() + "tolvex.ini";
  EXPECT_EQ(box.Run({}).output, ReadOptions(ini) + UpdateOptions(ini) + UsageText());
  const std::string text = box.Read("prog/tolvex.ini");
  // The section is renumbered to the first place, its key is in lower case and bin_path has lost
  // its separator. harbour_lib_path stays empty because no Harbour root is known.
  EXPECT_NE(text.find(Lines("\n[C_COMPILER]\nid=own\nfamily=mingw\nbin_path=" +
                            box.Path("cc") + "\nharbour_lib_path=\n")),
            std::string::npos);
  // The libraries are the defaults of the mingw family, filled in on Linux too. env_3 becomes
  // env_1, and its value keeps the second equals sign. [VIEW] follows directly, so no default
  // compiler is added after this one.
  EXPECT_NE(text.find(Lines("-liphlpapi -lmpr\nenv_1=TOOLS=on\n\n[VIEW]\n")), std::string::npos);
  EXPECT_EQ(text.find("lost"), std::string::npos);
  EXPECT_EQ(text.find("mine"), std::string::npos);
  // A further run only reads, which shows that the completed file needs no more changes.
  EXPECT_EQ(box.Run({}).output, ReadOptions(ini) + UsageText());
}

}  // namespace
}  // namespace tolvex::testing
