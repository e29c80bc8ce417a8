/*
 * Checks the helpers that take file names apart and the ones that read and write whole files. The
 * name tests are tables of pure string calls and touch no disk. The file tests each work in a
 * TempDir of their own, and those that look up relative names also make it the current directory
 * with ChangeDir. The current directory belongs to the whole process, so these tests must not run
 * side by side in threads.
 */
#include "util/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "os/os.h"
#include "util/strings.h"
#include "util/temp_dir.h"

namespace tolvex {
namespace {

using testing::ChangeDir;
using testing::TempDir;
using namespace std::string_literals;

// In each row dir + name_ext gives name again, and base + ext gives name_ext; a new row should
// keep to that.
struct NameCase {
  std::string name;
  std::string dir, name_ext, ext, base;
};

// The last of the three separators ends the directory, so "a/b\c:d" splits into "a/b\c:" and "d".
// A dot in the directory or at the start of the name begins no extension: "build.old\main" and
// ".wdprj" have none.
TEST(Paths, SplitsNamesAtBackslashSlashAndColon) {
  const NameCase cases[] = {
      {"main.prg", "", "main.prg", ".prg", "main"},
      {"C:\\src\\main.prg", "C:\\src\\", "main.prg", ".prg", "main"},
      {"src/sub/a.b.c", "src/sub/", "a.b.c", ".c", "a.b"},
      {"C:main.prg", "C:", "main.prg", ".prg", "main"},
      {"build.old\\main", "build.old\\", "main", "", "main"},
      {".wdprj", "", ".wdprj", "", ".wdprj"},
      {"dir/.hidden.txt", "dir/", ".hidden.txt", ".txt", ".hidden"},
      {"a/b\\c:d", "a/b\\c:", "d", "", "d"},
      {"noext.", "", "noext.", ".", "noext"},
      {"dir/", "dir/", "", "", ""},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileDirectory(c.name), c.dir) << c.name;
    EXPECT_EQ(FileNameExt(c.name), c.name_ext) << c.name;
    EXPECT_EQ(FileExtension(c.name), c.ext) << c.name;
    EXPECT_EQ(FileName(c.name), c.base) << c.name;
  }
}

TEST(Paths, ReplacesTheExtension) {
  struct Case {
    // ext may come with or without its dot. An empty ext removes the old extension and leaves no
    // dot behind.
    std::string name, ext, out;
  } cases[] = {
      {"src\\main.prg", "c", "src\\main.c"},
      {"src/main.prg", ".o", "src/main.o"},
      {"a.b.c", "exe", "a.b.exe"},
      {"main", "exe", "main.exe"},
      {"main.c", "", "main"},
      {".wdprj", "exe", ".wdprj.exe"},
      {"build.old\\main", "obj", "build.old\\main.obj"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceExtension(c.name, c.ext), c.out) << c.name;
}

TEST(Paths, ExtensionTestCountsALeadingDot) {
  EXPECT_TRUE(HasExtension("main.prg"));
  // Differs from FileExtension, which gives an empty string for the same name.
  EXPECT_TRUE(HasExtension(".wdprj"));
  EXPECT_TRUE(HasExtension("dir\\x."));
  EXPECT_FALSE(HasExtension("build.old\\main"));
  EXPECT_FALSE(HasExtension("main"));
}

TEST(Paths, ProjectFileNames) {
  EXPECT_TRUE(IsProjectFileName("Main.WDPRJ"));
  EXPECT_TRUE(IsProjectFileName(".wdprj"));
  EXPECT_TRUE(IsProjectFileName("dir/x.y.wdprj"));
  EXPECT_FALSE(IsProjectFileName("main.wdprj.bak"));
  EXPECT_FALSE(IsProjectFileName("wdprj"));
  // The ending has to belong to the last part of the path, not to a directory.
  EXPECT_FALSE(IsProjectFileName("a.wdprj\\main"));
}

TEST(Paths, AbsoluteNamesOfEachSystem) {
  const struct {
    const char* name;
    // The second argument of IsAbsolutePath chooses the rules, so both columns are checked on any
    // host. Under the Windows rules a leading separator is enough without a drive, while "C:x.ini"
    // stays relative because no separator follows the colon.
    bool on_unix, on_windows;
  } cases[] = {
      {"/tmp/x.ini", true, true},        {"C:\\tools\\x.ini", false, true},
      {"c:/tools/x.ini", false, true},   {"\\\\server\\share\\x.ini", false, true},
      {"\\x.ini", false, true},          {"x.ini", false, false},
      {"conf/x.ini", false, false},      {"C:x.ini", false, false},
      {"", false, false},                {"1:\\x.ini", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsAbsolutePath(c.name, true), c.on_unix) << c.name;
    EXPECT_EQ(IsAbsolutePath(c.name, false), c.on_windows) << c.name;
  }
}

TEST(Paths, WholeFileReadDropsOneTrailingCtrlZ) {
  TempDir tmp;
  const std::string file = tmp.Path("f.txt");
  // The literal "a\x1A" "b" is split because b would otherwise be read as another hex digit. The s
  // suffix keeps the bytes after the embedded zero, where a plain literal would end.
  const std::pair<std::string, std::string> cases[] = {
      {"abc\x1A", "abc"},
      {"abc\x1A\x1A", "abc\x1A"},
      {"a\x1A" "b", "a\x1A" "b"},
      {"\r\n\0x"s, "\r\n\0x"s},
      {"", ""},
  };
  for (const auto& [bytes, read] : cases) {
    WriteWholeFile(file, bytes);
    EXPECT_EQ(ReadWholeFile(file), read);
  }
  // A missing file and a directory both read as empty, so the result alone does not tell them from
  // an empty file.
  EXPECT_EQ(ReadWholeFile(tmp.Path("missing")), "");
  EXPECT_EQ(ReadWholeFile(tmp.dir()), "");
}

TEST(Paths, WholeFileWriteReplacesTheContent) {
  TempDir tmp;
  const std::string file = tmp.Path("f.txt");
  WriteWholeFile(file, "a longer first content");
  // The second text is shorter, so bytes left over from the first would show.
  WriteWholeFile(file, "b\r\n");
  // Reads through os::ReadFile so that the Ctrl-Z handling of ReadWholeFile has no part in the
  // check.
  EXPECT_EQ(*os::ReadFile(file), "b\r\n");
}

TEST(Paths, AddFromFileReadsFromTheCurrentDirectory) {
  TempDir tmp;
  tmp.Write("resp.txt", "-q\r\nmain.prg\r\n\r\nutil.c\x1A");
  // Declared after tmp, so it is destroyed first and leaves the directory before TempDir removes
  // it; Windows refuses to delete a current directory.
  ChangeDir in(tmp.dir());
  // With true each line end becomes one space, so the blank line leaves two in a row; with false
  // it becomes LF. The final Ctrl-Z is dropped either way.
  EXPECT_EQ(ADDFROMFILE("resp.txt", true), "-q main.prg  util.c");
  EXPECT_EQ(ADDFROMFILE("\"resp.txt\"", false), "-q\nmain.prg\n\nutil.c");
  EXPECT_EQ(ADDFROMFILE("absent.txt", true), std::nullopt);
}

TEST(Paths, AddFromFileWithADirectoryLooksOnlyThere) {
  TempDir tmp;
  tmp.Write("sub/inc.txt", "a\nb\n");
  tmp.Write("empty.txt", "");
  ChangeDir in(tmp.dir());
  EXPECT_EQ(ADDFROMFILE(tmp.Path("sub/inc.txt"), false), "a\nb\n");
  EXPECT_EQ(ADDFROMFILE("sub/inc.txt", true), "a b ");
  EXPECT_EQ(ADDFROMFILE("sub/none.txt", true), std::nullopt);
  // An empty file is found and gives an empty string; nullopt is kept for a name that cannot be
  // read, such as a directory.
  EXPECT_EQ(ADDFROMFILE("empty.txt", true), "");
  EXPECT_EQ(ADDFROMFILE("sub", true), std::nullopt);
}

TEST(Paths, AddFromFileFallsBackToTheProgramDirectory) {
  TempDir tmp;
  // Borrows the random name of the temporary directory, so the file beside the program is unlikely
  // to meet another. DROPSLASH comes first because a name ending in a separator has an empty last
  // part.
  const std::string name = FileNameExt(DROPSLASH(tmp.dir())) + ".rsp";
  const std::string beside_program = os::ProgramDirectory() + name;
  // Without this file the fallback cannot be tested, so the test stops here if the program's
  // directory refuses it.
  ASSERT_TRUE(os::WriteFile(beside_program, "from\nprogram"));
  ChangeDir in(tmp.dir());
  EXPECT_EQ(ADDFROMFILE(name, true), "from program");
  // Now both places hold the name, and the current directory must win.
  tmp.Write(name, "from current");
  EXPECT_EQ(ADDFROMFILE(name, true), "from current");
  // This file lies outside tmp, so TempDir does not remove it. The checks above are EXPECTs, which
  // let the test reach this line after a failure.
  os::RemoveFile(beside_program);
}

TEST(Paths, CurrPathIsTheWorkingDirectoryWithASeparator) {
  TempDir tmp;
  ChangeDir in(tmp.dir());
  // Appending "" adds the trailing separator. The expected value comes from current_path and not
  // from tmp, whose spelling may differ when a symbolic link is involved.
  EXPECT_EQ(std::filesystem::path(CURRPATH()), std::filesystem::current_path() / "");
}

}  // namespace
}  // namespace tolvex
