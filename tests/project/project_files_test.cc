// Loading with real files: project files, includes and their limits,
// wildcards with exclusions, and the demo project on both platforms.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process/script.h"
#include "project/loader_fixture.h"
#include "util/strings.h"
#include "util/temp_dir.h"

namespace tolvex {
namespace {

using testing::ChangeDir;
using testing::Files;
using testing::Loader;
using testing::TempDir;

// The host separator in place of every "/".
std::string Host(std::string path) {
  for (char& c : path) {
    if (c == '/') c = Platform::Host().cSep;
  }
  return path;
}

// Project texts here name files by relative path, so the fixture works from inside a temporary
// directory. cd_ is built from dir_.dir() and members are constructed in declaration order, so
// dir_ has to stay declared before cd_; destruction runs the other way.
class ProjectFiles : public ::testing::Test {
 protected:
  ProjectFiles() : cd_(dir_.dir()) {}

  void Write(const std::string& name, const std::string& text) { dir_.Write(name, text); }

  // Loads the lines and returns what was printed after "User params".
  std::string Refusal(const std::vector<std::string>& lines) {
    // A default Loader means Windows rules, bcc passed in and the keyword debug. The check is
    // EXPECT because a gtest ASSERT cannot be used in a function that returns a value. Messages()
    // marks output that lacks the User params line, so an exact match also shows that this line
    // came first.
    Loader loader;
    EXPECT_EQ(loader.Open(lines), nullptr);
    return loader.Messages();
  }

  TempDir dir_;
  ChangeDir cd_;
};

TEST_F(ProjectFiles, AProjectFileIsReadWholeAndNamesTheProject) {
  Write("x.wdprj", "a.c\r\n\r\nb.c -O\r\n\x1A");
  Loader loader;
  auto prj = loader.OpenSource("x.wdprj");
  ASSERT_TRUE(prj) << loader.console.text;
  EXPECT_EQ(Files(*prj), "a.c; b.c [-O]");
  EXPECT_EQ(prj->cFile, "x.wdprj");
  EXPECT_EQ(loader.console.text, "\r\nUser params: {}\r\n");
}

TEST_F(ProjectFiles, AFileNamedOnlyWdprjIsAProjectFile) {
  Write(".wdprj", "a.c\n");
  Loader loader(Platform::Unix());
  auto prj = loader.OpenSource(".wdprj");
  ASSERT_TRUE(prj) << loader.console.text;
  EXPECT_EQ(prj->cFile, ".wdprj");
}

TEST_F(ProjectFiles, IncludedLinesStandInPlaceOfTheIncludeWithoutBlankOnes) {
  // Windows rules keep {win}b.c and drop {unix}u.c. The srcpath line outlives the include: the
  // first pass gives plain a.c and b.c, then c.c and the second, quoted include all fall under s.
  Write("inc.txt", "a.c\n\n   \n{win}b.c\r\n{unix}u.c\nsrcpath=s\n");
  Loader loader;
  auto prj = loader.Open({"m.c", "@inc.txt", "c.c", "@\"inc.txt\""});
  ASSERT_TRUE(prj) << loader.console.text;
  EXPECT_EQ(Files(*prj), "m.c; a.c; b.c; s\\c.c; s\\a.c; s\\b.c");
}

TEST_F(ProjectFiles, IncludesBelongToTheProjectThatReadsThem) {
  Write("lib.inc", "x.c\ntarget=lib\n");
  Write("sub.inc", ":project\ns.c\n");
  Loader loader;
  // The false {unix}:project starts nothing. The :project inside sub.inc starts the second
  // subproject, which stays current after the include ends, so z.c lands beside s.c and not in the
  // library.
  auto prj = loader.Open({"m.c", ":project", "@lib.inc", "{unix}:project", "@sub.inc", "z.c"});
  ASSERT_TRUE(prj) << loader.console.text;
  ASSERT_EQ(prj->aProjects.size(), 2u);
  EXPECT_EQ(Files(*prj), "m.c");
  EXPECT_EQ(Files(*prj->aProjects[0]), "x.c");
  EXPECT_TRUE(prj->aProjects[0]->lLib);
  EXPECT_EQ(Files(*prj->aProjects[1]), "s.c; z.c");
}

TEST_F(ProjectFiles, AFileMayBeIncludedAgainWhenItIsNotOnTheIncludePath) {
  Write("one.inc", "a.c\n");
  Write("two.inc", "@one.inc\n@one.inc\n");
  Loader loader;
  auto prj = loader.Open({"@two.inc", "@one.inc"});
  ASSERT_TRUE(prj) << loader.console.text;
  EXPECT_EQ(Files(*prj), "a.c; a.c; a.c");
}

TEST_F(ProjectFiles, AnIncludeThatIncludesItselfIsRefused) {
  // Each file reaches itself another way: directly, through a second file behind a condition that
  // holds, after a :project line, and under another spelling of its path. The last shows that a
  // different spelling does not hide a repeat, while the message keeps each path as it was
  // written.
  Write("self.inc", "a.c\n@self.inc\n");
  Write("ping.inc", "b.c\n@pong.inc\n");
  Write("pong.inc", "{win}@ping.inc\n");
  Write("loop.inc", ":project\n@loop.inc\nb.c\n");
  Write("dir/back.inc", "@dir/../dir/./back.inc\n");
  EXPECT_EQ(Refusal({"@self.inc"}),
            "\r\nInclude error\r\nself.inc includes itself (self.inc -> self.inc)");
  EXPECT_EQ(Refusal({"m.c", "@ping.inc"}),
            "\r\nInclude error\r\nping.inc includes itself "
            "(ping.inc -> pong.inc -> ping.inc)");
  EXPECT_EQ(Refusal({"m.c", "@loop.inc"}),
            "\r\nInclude error\r\nloop.inc includes itself (loop.inc -> loop.inc)");
  EXPECT_EQ(Refusal({"@./dir/back.inc"}),
            "\r\nInclude error\r\ndir/../dir/./back.inc includes itself "
            "(./dir/back.inc -> dir/../dir/./back.inc)");
}

TEST_F(ProjectFiles, AProjectFileThatIncludesItselfIsRefused) {
  Write("app.wdprj", "a.c\n@app.wdprj\n");
  Loader loader;
  // The project file is itself the first name on the include path. The whole console text is
  // compared because OpenSource passes no keywords, whereas Messages() expects {"debug"} by
  // default.
  EXPECT_EQ(loader.OpenSource("app.wdprj"), nullptr);
  EXPECT_EQ(loader.console.text,
            "\r\nUser params: {}\r\n"
            "\r\nInclude error\r\napp.wdprj includes itself (app.wdprj -> app.wdprj)");
}

TEST_F(ProjectFiles, IncludesNestOnlySoDeep) {
  // One file more than the limit: d1 to d16 each include the next, and d17 is the seventeenth
  // level, so it is the one refused. The chain in the message lists all 17 names.
  const int kFiles = 17;
  std::string chain = "d1.inc";
  for (int i = 1; i < kFiles; ++i) {
    Write("d" + std::to_string(i) + ".inc", "@d" + std::to_string(i + 1) + ".inc\n");
    chain += " -> d" + std::to_string(i + 1) + ".inc";
  }
  Write("d17.inc", "a.c\n");
  EXPECT_EQ(Refusal({"@d1.inc"}),
            "\r\nInclude error\r\nd17.inc: includes nested more than 16 levels deep (" +
                chain + ")");

  // Entering at d2 makes the same d17 the sixteenth level, which is still allowed.
  Loader loader;
  auto prj = loader.Open({"@d2.inc"});
  ASSERT_TRUE(prj) << loader.console.text;
  EXPECT_EQ(Files(*prj), "a.c");
}

TEST_F(ProjectFiles, IncludesThatMultiplyStopAtTheLineLimit) {
  // Without a limit this would give 64 * 64 * 64 * 64 = 16777216 entries. No file includes itself
  // and the nesting is only four deep, so neither of those checks can stop it before the line
  // limit does.
  const std::string many_times = [] {
    std::string text;
    for (int i = 0; i < 64; ++i) text += "@next.inc\n";
    return text;
  }();
  // f1 includes f2 64 times, f2 includes f3 64 times, and so on.
  for (int i = 1; i < 4; ++i) {
    Write("f" + std::to_string(i) + ".inc",
          ReplaceAll(many_times, "next", "f" + std::to_string(i + 1)));
  }
  Write("f4.inc", ReplaceAll(many_times, "@next.inc", "a.c"));
  std::string message = Refusal({"@f1.inc"});
  // rfind with position 0 matches only at the start. The prefix ends at the f, which leaves open
  // which file crosses the limit.
  EXPECT_EQ(message.rfind("\r\nInclude error\r\nf", 0), 0u) << message;
  EXPECT_TRUE(EndsWith(message, ".inc: the project would grow beyond 65536 lines")) << message;
}

TEST_F(ProjectFiles, WildcardsListTheSourceDirectoryAndLeaveOutExclusions) {
  for (const char* name : {"src/a.c", "src/b.c", "src/old.c", "src/x.prg",
                           "src/y.prg", "src/a.prg", "src/b.prg", "src/sub/c.c"}) {
    Write(name, "");
  }
  dir_.MakeDir("src/dir.c");
  // An exclusion list may stand with or without blanks inside it, before or between the flags, and
  // may hold variables. It is cut out and the rest of the flags stays as it is, so -DA -( a.c $E )
  // -DB leaves "-DA  -DB" with both blanks; with a.c and b.c excluded, only old.c is left. A
  // pattern without matches adds nothing, and x?.prg, having no *, stays an ordinary name.
  const std::vector<std::string> lines = {"srcpath=src",
                                          "*.c -( old.c ) -DX",
                                          "*.c -(old.c a.c)-DC",
                                          "*.prg -( a.prg  b.prg ) -b",
                                          "sub/*.c",
                                          "sub\\*.c",
                                          "*.none",
                                          "$E=b.c",
                                          "*.c -DA -( a.c $E ) -DB",
                                          "x?.prg"};
  Loader loader(Platform::Host());
  auto prj = loader.Open(lines);
  ASSERT_TRUE(prj) << loader.console.text;
  EXPECT_EQ(Files(*prj), Host("src/a.c [-DX]; src/b.c [-DX]; "
                              "src/b.c [-DC]; "
                              "src/x.prg [-b]; src/y.prg [-b]; "
                              "src/c.c; src/c.c; "
                              "src/old.c [-DA  -DB]; "
                              "src/x?.prg"));
  EXPECT_TRUE(prj->lHarbour);
}

// The list is not left to the C compiler as flags.
TEST_F(ProjectFiles, AnExclusionListWithoutItsCloseIsRefusedWithTheLine) {
  Write("a.c", "");
  // The message quotes the line after its conditions are taken off, so {win} is missing from it.
  EXPECT_EQ(Refusal({"a.c", "{win}*.c -DA -( a.c b.c"}), "\r\nWrong option\r\n*.c -DA -( a.c b.c");
  // A named file takes no exclusions: its flags stay as written.
  Loader loader;
  auto prj = loader.Open({"a.c -( b.c"});
  ASSERT_TRUE(prj) << loader.console.text;
  EXPECT_EQ(Files(*prj), "a.c [-( b.c]");
}

// A listed name that begins with "-" reaches the tools as a file.
TEST_F(ProjectFiles, AWildcardMatchThatBeginsWithADashIsWrittenAsAPath) {
  for (const char* name : {"-v.c", "a.c", "src/-o.c"}) Write(name, "");
  Loader loader(Platform::Host());
  // A match in the current directory has no path in front, so ./ is added; under srcpath the
  // directory already keeps the dash from coming first. The named -x.c is listed although it does
  // not exist.
  auto prj = loader.Open({"*.c", "srcpath=src", "*.c", "-x.c"});
  ASSERT_TRUE(prj) << loader.console.text;
  EXPECT_EQ(Files(*prj), Host("./-v.c; a.c; src/-o.c; src/-x.c"));
}

// In create-script mode the names keep the script's reference to the
// variable, and the wildcard lists the directory the variable names now.
TEST_F(ProjectFiles, AWildcardUnderAVariableSourcePathFindsTheSameFilesForTheScript) {
  for (const char* name : {"src/a.c", "src/b.c"}) Write(name, "");
  for (bool script : {false, true}) {
    Loader loader(Platform::Host());
    loader.ctx.settings.mode = script ? RunMode::kCreateScript : RunMode::kBuild;
    auto prj = loader.Open({"$SRC=src", "srcpath=$SRC", "*.c"});
    ASSERT_TRUE(prj) << loader.console.text;
    const std::string dir = script ? ScriptVariableReference(Platform::Host(), "SRC") : "src";
    EXPECT_EQ(Files(*prj), Host(dir + "/a.c; " + dir + "/b.c")) << script;
  }
}

// Notepad starts a file it saves as UTF-8 with a byte-order mark.
TEST_F(ProjectFiles, AByteOrderMarkStartsNoName) {
  // The literal is split after \xBF because a hex escape takes in every hex digit that follows,
  // and the a of a.c is one.
  Write("x.wdprj", "\xEF\xBB\xBF" "a.c\r\n@more.inc\r\n");
  Write("more.inc", "\xEF\xBB\xBF" "b.c -O\r\n");
  Loader loader;
  auto prj = loader.OpenSource("x.wdprj");
  ASSERT_TRUE(prj) << loader.console.text;
  EXPECT_EQ(Files(*prj), "a.c; b.c [-O]");
}

// A file of 300 MiB that holds nothing (sparse on the disk): refused by its
// size, before any of it is read.
TEST_F(ProjectFiles, AFileTooLargeToBeAProjectIsRefused) {
  Write("huge.wdprj", "a.c\n");
  std::filesystem::resize_file(dir_.Path("huge.wdprj"), std::uintmax_t{300} << 20);
  Loader loader;
  EXPECT_EQ(loader.OpenSource("huge.wdprj"), nullptr);
  // The project file is refused before the User params line is printed; as an include, the same
  // file is refused after it, which is why Refusal() fits only the second case.
  EXPECT_EQ(loader.console.text, "\r\nFile too large (over 256 MiB)\r\nhuge.wdprj");
  EXPECT_EQ(Refusal({"a.c", "@huge.wdprj"}), "\r\nFile too large (over 256 MiB)\r\nhuge.wdprj");
}

// The demo project: Windows with bcc passed and the keyword debug, and the
// same text on Unix. Only the host platform lists the real directory.
class WorkedExample : public ProjectFiles, public ::testing::WithParamInterface<bool> {};

TEST_P(WorkedExample, LoadsAsDescribed) {
  const Platform platform = GetParam() ? Platform::Unix() : Platform::Windows();
  // Only with the host's separator is *.c expected to list the real directory; on the other
  // platform the expected files are main.prg alone.
  const bool lists = platform.cSep == Platform::Host().cSep;
  const std::string sep(1, platform.cSep);
  Write("source/main.prg", "");
  if (lists) {
    for (const char* name : {"source/a.c", "source/b.c", "source/old.c"}) Write(name, "");
  }
  Loader loader(platform);
  // extra.c drops out because bcc is passed. The subproject takes over prgflags and the compiler
  // but not srcpath, so util.c has no directory, and target=lib after :project leaves the main
  // project's lLib false.
  auto prj = loader.Open({"# demo", "$SRC=source", "srcpath=$SRC", "prgflags=-w3",
                          "{debug}prgflags=-b", "{!win}libs=m", "main.prg",
                          "{mingw}extra.c -O3", "*.c -( old.c ) -DX", ":project", "target=lib",
                          "util.c"});
  ASSERT_TRUE(prj) << loader.console.text;
  std::string files = "source" + sep + "main.prg";
  if (lists) files += "; source" + sep + "a.c [-DX]; source" + sep + "b.c [-DX]";
  EXPECT_EQ(Files(*prj), files);
  EXPECT_EQ(prj->cFlagsPrg, "-w3 -b");
  EXPECT_EQ(prj->cLibsDop, platform.lUnix ? "m" : "");
  EXPECT_FALSE(prj->lLib);
  EXPECT_TRUE(prj->lHarbour);
  EXPECT_EQ(prj->oComp, loader.Compiler("bcc"));
  ASSERT_EQ(prj->aProjects.size(), 1u);
  const WdProject& sub = *prj->aProjects[0];
  EXPECT_EQ(Files(sub), "util.c");
  EXPECT_TRUE(sub.lLib);
  EXPECT_EQ(sub.cFlagsPrg, "-w3 -b");
  EXPECT_EQ(sub.oComp, loader.Compiler("bcc"));
  EXPECT_EQ(loader.console.text, platform.cLineEnd + "User params: {\"debug\"}" + platform.cLineEnd);
}

INSTANTIATE_TEST_SUITE_P(BothPlatforms, WorkedExample, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Unix" : "Windows";
                         });

}  // namespace
}  // namespace tolvex
