/*
 * Runs the system layer against real files, locks, environment variables, clocks and memory. Many
 * of the file tests start from the same small tree in a temporary directory and compare one
 * function with another, or with std::filesystem, so that both must agree. The working directory,
 * the environment and standard input belong to the whole process, so a test that changes one of
 * them has to put it back for the tests that follow. Rules that hold only outside Windows, such as
 * dot files and symbolic links, are in conditional blocks.
 */
#include "os/os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "util/temp_dir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tolvex::os {
namespace {

using testing::ChangeDir;
using testing::TempDir;
namespace fs = std::filesystem;

// The test framework makes a new fixture for each test, so a test may change, add or remove files
// without disturbing another.
class OsFiles : public ::testing::Test {
 protected:
  OsFiles() {
    // The names are picked for the edge cases: two that differ only in case, brackets that a shell
    // would read as a set, dot files, and a subdirectory.
    for (const char* name : {"b.prg", "a.prg", "B.prg", "util.c", "a[1].prg", ".wdprj",
                             ".hidden.prg", "sub/x.prg", "sub/y.c"}) {
      // Each file holds the single byte x; the append test counts on it.
      tmp.Write(name, "x");
    }
    // A directory whose name fits *.prg, so that a match by name alone would be noticed.
    tmp.MakeDir("dir.prg");
  }
  std::string P(const std::string& relative) const { return tmp.Path(relative); }

  TempDir tmp;
};

// FileTime finds what FileExists finds, and gives its time.
TEST_F(OsFiles, FileTimeOfExactNamesIsThatOfTheFileFileExistsFinds) {
  for (const char* name : {"a.prg", ".wdprj", "sub/x.prg", "dir.prg", "none.prg", "none/a.prg"}) {
    // For dir.prg both must say no: a directory has a time on disk, but FileTime gives none for
    // it.
    EXPECT_EQ(FileTime(P(name)).has_value(), FileExists(P(name))) << name;
  }
  EXPECT_EQ(FileTime(P("a.prg")), LastWriteTime(P("a.prg")));
}

TEST_F(OsFiles, ReplaceFileContentPutsTheBytesInPlaceAndLeavesNothingBeside) {
  // Names in the top directory, sorted because a directory iterator promises no order.
  auto names = [this] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(tmp.dir())) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  // Taken before the writes, so a temporary file left behind by any of them, failed ones included,
  // shows up as an extra name at the end.
  std::vector<std::string> expected = names();
  expected.push_back("fresh.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(ReplaceFileContent(P("a.prg"), "new"));
  EXPECT_TRUE(ReplaceFileContent(P("fresh.txt"), "made"));
  EXPECT_EQ(ReadFile(P("a.prg")), "new");
  EXPECT_EQ(ReadFile(P("fresh.txt")), "made");
  // Two ways to fail: the parent directory is missing, or the target is itself a directory, which
  // must survive.
  EXPECT_FALSE(ReplaceFileContent(P("none/a.prg"), "x"));
  EXPECT_FALSE(ReplaceFileContent(P("dir.prg"), "x"));
  EXPECT_TRUE(IsDirectory(P("dir.prg")));
  EXPECT_EQ(names(), expected);
}

TEST_F(OsFiles, AppendToFileAddsToAnExistingFileOnly) {
  EXPECT_TRUE(AppendToFile(P("a.prg"), "yz\n"));
  EXPECT_EQ(ReadFile(P("a.prg")), "xyz\n");
  // Appending must not create the file, which the next check confirms.
  EXPECT_FALSE(AppendToFile(P("none.prg"), "x"));
  EXPECT_FALSE(FileExists(P("none.prg")));
}

TEST_F(OsFiles, StampOfGivesTimeAndSizeInOneLook) {
  const std::optional<FileStamp> stamp = StampOf(P("a.prg"));
  ASSERT_TRUE(stamp.has_value());
  EXPECT_EQ(stamp->time, LastWriteTime(P("a.prg")));
  // Checked against the functions that ask for one value each, so the combined look cannot drift
  // from them.
  EXPECT_EQ(stamp->size, FileSize(P("a.prg")));
  EXPECT_FALSE(StampOf(P("none.prg")).has_value());
}

// Two holders in one process exclude each other as two processes do; the
// lock file is made when missing and left in place.
TEST_F(OsFiles, AFileLockIsHeldByOneHolderAtATime) {
  FileLock first;
  FileLock second;
  // The second argument says whether to wait; with false a lock held elsewhere is reported as busy
  // at once.
  EXPECT_EQ(first.Lock(P("run.lock"), false), FileLock::kLocked);
  EXPECT_TRUE(first.locked());
  EXPECT_EQ(second.Lock(P("run.lock"), false), FileLock::kBusy);
  EXPECT_FALSE(second.locked());
  first.Unlock();
  // Waiting is allowed here but not needed, because the lock was just given up. The file left by
  // the first holder does not count as a held lock.
  EXPECT_EQ(second.Lock(P("run.lock"), true), FileLock::kLocked);
  EXPECT_TRUE(FileExists(P("run.lock")));
  // A lock file that cannot be made is a failure even when waiting is allowed; otherwise the call
  // would wait for something that never comes.
  EXPECT_EQ(first.Lock(P("none/run.lock"), true), FileLock::kFailed);
}

// A held lock's file may go where the next holder locks the file of that
// name anew, so that no two hold "the" lock at once; elsewhere it stays.
TEST_F(OsFiles, AHeldLockFileGoesOnlyWhereTheNextHolderNotices) {
  FileLock first;
  FileLock second;
  FileLock third;
  ASSERT_EQ(first.Lock(P("run.lock"), false), FileLock::kLocked);
#ifdef _WIN32
  // A refused removal must leave the lock held as well as the file in place.
  EXPECT_FALSE(first.RemoveHeld(P("run.lock")));
  EXPECT_TRUE(first.locked());
  EXPECT_TRUE(FileExists(P("run.lock")));
#else
  // Success ends the hold together with the file, so no separate unlock follows.
  EXPECT_TRUE(first.RemoveHeld(P("run.lock")));
  EXPECT_FALSE(first.locked());
  EXPECT_FALSE(FileExists(P("run.lock")));
  EXPECT_EQ(second.Lock(P("run.lock"), false), FileLock::kLocked);
  EXPECT_TRUE(FileExists(P("run.lock")));
  // The new file is locked by the second holder, so a third is turned away just as with the first
  // file.
  EXPECT_EQ(third.Lock(P("run.lock"), false), FileLock::kBusy);
#endif
  EXPECT_FALSE(third.RemoveHeld(P("run.lock"))) << "a lock not held removes nothing";
  EXPECT_TRUE(FileExists(P("run.lock")));
}

TEST_F(OsFiles, ExactNamesAreRegularFilesDotFilesIncluded) {
  EXPECT_TRUE(FileExists(P("a.prg")));
  EXPECT_TRUE(FileExists(P("sub/x.prg")));
  EXPECT_FALSE(FileExists(P("dir.prg")));
  EXPECT_FALSE(FileExists(P("none.prg")));
  EXPECT_FALSE(FileExists(P("none/a.prg")));
}

TEST_F(OsFiles, WildcardsOnlyStarAndQuestionMark) {
  // That a[1].* finds a[1].prg proves brackets are plain characters: read as a set, the pattern
  // would want a name starting with a1. The row dir.* fails because only a directory fits it.
  const std::pair<std::string, bool> cases[] = {
      {"*.prg", true},   {"?.prg", true},     {"*.c", true},      {"*.obj", false},
      {"a[1].*", true},  {"a1.prg", false},   {"dir.*", false},   {"sub/*.c", true},
      {"sub/?.prg", true}, {"sub/*.obj", false}, {"none/*", false},
  };
  for (const auto& [pattern, exists] : cases) EXPECT_EQ(FileExists(P(pattern)), exists) << pattern;
}

TEST_F(OsFiles, ListingGivesBareNamesOfFilesOnly) {
  // Sorted here because the test also runs on Windows, where no order is relied on.
  std::vector<std::string> sub = ListDirectory(P("sub/*"));
  std::sort(sub.begin(), sub.end());
  EXPECT_EQ(sub, (std::vector<std::string>{"x.prg", "y.c"}));
  EXPECT_EQ(ListDirectory(P("*.c")), std::vector<std::string>{"util.c"});
  EXPECT_TRUE(ListDirectory(P("*.obj")).empty());
  EXPECT_TRUE(ListDirectory(P("none/*")).empty());
}

TEST(OsDirectories, MakeDirectoriesCreatesMissingParents) {
  TempDir tmp;
  const std::string deep = tmp.Path("a/b/c");
  EXPECT_FALSE(IsDirectory(deep));
  EXPECT_TRUE(MakeDirectories(deep));
  EXPECT_TRUE(IsDirectory(deep));
  // A directory that is already there counts as success.
  EXPECT_TRUE(MakeDirectories(deep));
  tmp.Write("file", "x");
  EXPECT_FALSE(IsDirectory(tmp.Path("file")));
  // A plain file stands where a parent directory would have to be.
  EXPECT_FALSE(MakeDirectories(tmp.Path("file/d")));
}

TEST(OsFileContent, ReadWriteRemove) {
  TempDir tmp;
  const std::string file = tmp.Path("f.bin");
  // The length is given because the zero byte would otherwise end the text after a. The line end
  // and 0x1A are bytes that text mode on Windows would change or take as the end of the file.
  const std::string bytes("a\0b\r\n\x1A", 6);
  EXPECT_TRUE(WriteFile(file, bytes));
  EXPECT_EQ(ReadFile(file), bytes);
  // Shorter than what was there, so leftover old bytes would show.
  EXPECT_TRUE(WriteFile(file, "z"));
  EXPECT_EQ(ReadFile(file), "z");
  EXPECT_TRUE(RemoveFile(file));
  // Removing a file that is already gone reports failure.
  EXPECT_FALSE(RemoveFile(file));
  EXPECT_EQ(ReadFile(file), std::nullopt);
  EXPECT_FALSE(WriteFile(tmp.Path("none/f"), "x"));
}

TEST(OsFileContent, LastWriteTimeInMilliseconds) {
  TempDir tmp;
  const std::string file = tmp.Path("f");
  tmp.Write("f", "x");
  // Cut to whole seconds, so that the difference taken below is exact and owes nothing to a
  // fraction in the starting time.
  const auto base = std::chrono::floor<std::chrono::seconds>(fs::last_write_time(file));
  fs::last_write_time(file, base);
  const TimeMs first = LastWriteTime(file).value();
#ifdef _WIN32
  const int offset_ms = 2000;  // the MinGW library sets whole seconds only
#else
  // The half second proves that milliseconds are kept: a time cut to seconds would differ by 1000
  // or 2000.
  const int offset_ms = 1500;
#endif
  fs::last_write_time(file, base + std::chrono::milliseconds(offset_ms));
  EXPECT_EQ(LastWriteTime(file).value() - first, offset_ms);
  EXPECT_EQ(LastWriteTime(tmp.Path("none")), std::nullopt);
}

TEST(OsPlaces, ProgramDirectoryHoldsTheTestProgram) {
  const std::string dir = ProgramDirectory();
  ASSERT_FALSE(dir.empty());
  // The separator at the end is part of the result, so callers may append a file name directly, as
  // the next line does.
  EXPECT_TRUE(dir.back() == '/' || dir.back() == '\\');
  EXPECT_TRUE(FileExists(dir + "tolvex_tests") || FileExists(dir + "tolvex_tests.exe"));
}

TEST(OsPlaces, CurrentPathEndsWithOneSeparator) {
  TempDir tmp;
  ChangeDir in(tmp.dir());
  // Appending an empty name to a path adds just the separator.
  EXPECT_EQ(fs::path(CurrentPath()), fs::current_path() / "");
}

TEST(OsEnvironment, SetReadAndUnset) {
  const std::string name = "TOLVEX_UNIT_VARIABLE";
  UnsetEnv(name);
  EXPECT_FALSE(IsEnvSet(name));
  // An unset variable reads as an empty string, so only IsEnvSet can tell it from one set to
  // nothing.
  EXPECT_EQ(GetEnv(name), "");
  SetEnv(name, "a=b c");
  EXPECT_TRUE(IsEnvSet(name));
  EXPECT_EQ(GetEnv(name), "a=b c");
  UnsetEnv(name);
  EXPECT_FALSE(IsEnvSet(name));
}

TEST(OsClock, NowIsTheSystemClockInMilliseconds) {
  const auto system = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  // A minute of slack covers a slow machine, while a count in seconds or microseconds would be far
  // outside it.
  EXPECT_LT(std::abs(Now() - system), 60 * 1000);
}

TEST(OsClock, LocalMidnightIsTheStartOfTheLocalDay) {
  const TimeMs now = Now();
  const TimeMs midnight = LocalMidnight(now);
  EXPECT_LE(midnight, now);
  // 25 hours and not 24, because the day on which clocks are set back is that much longer.
  EXPECT_LT(now - midnight, 25 * 3600 * 1000);
  // Whole seconds, so the division below loses nothing.
  EXPECT_EQ(midnight % 1000, 0);
  std::time_t seconds = static_cast<std::time_t>(midnight / 1000);
  const std::tm local = *std::localtime(&seconds);
  // None of the three parts can be negative, so the sum is 0 only when all of them are.
  EXPECT_EQ(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, 0);
  // Midnight belongs to the day it starts, so asking again must not step back a day.
  EXPECT_EQ(LocalMidnight(midnight), midnight);
}

#ifndef _WIN32
// On Windows a dot file is an ordinary name; what hides it is its attribute.
TEST_F(OsFiles, ExactDotFileNamesExist) {
  EXPECT_TRUE(FileExists(P(".wdprj")));
  EXPECT_TRUE(FileExists(P(".hidden.prg")));
}

TEST_F(OsFiles, WildcardsSkipDotFilesUnlessThePatternStartsWithADot) {
  // Compared without sorting: here the listing itself is in byte order, capitals before small
  // letters and "." before "[".
  EXPECT_EQ(ListDirectory(P("*.prg")),
            (std::vector<std::string>{"B.prg", "a.prg", "a[1].prg", "b.prg"}));
  EXPECT_EQ(ListDirectory(P(".*")), (std::vector<std::string>{".hidden.prg", ".wdprj"}));
  EXPECT_EQ(ListDirectory(P(".w*")), std::vector<std::string>{".wdprj"});
  // The star could stand for nothing, but a leading dot has to be written out in the pattern.
  EXPECT_FALSE(FileExists(P("*.wdprj")));
  EXPECT_TRUE(FileExists(P(".wdprj")));
  EXPECT_TRUE(FileExists(P(".wd?rj")));
}

TEST_F(OsFiles, EmptyMaskAndDirectoryMaskListEveryVisibleFile) {
  const std::vector<std::string> all = {"B.prg", "a.prg", "a[1].prg", "b.prg", "util.c"};
  // A directory as the mask means everything in it except dot files and subdirectories.
  EXPECT_EQ(ListDirectory(tmp.dir()), all);
  ChangeDir in(tmp.dir());
  // The empty mask stands for the current directory, hence the change of directory just before.
  EXPECT_EQ(ListDirectory(""), all);
  EXPECT_EQ(ListDirectory("sub/"), (std::vector<std::string>{"x.prg", "y.c"}));
  EXPECT_TRUE(FileExists("a.prg"));
  EXPECT_TRUE(FileExists("*.c"));
}

TEST_F(OsFiles, SymbolicLinksCountAsWhatTheyPointTo) {
  fs::create_symlink(P("util.c"), P("link.c"));
  fs::create_symlink(P("dir.prg"), P("linkdir.c"));
  // The target is never created, so the link leads nowhere and must count as no file.
  fs::create_symlink(P("gone.c"), P("dangling.c"));
  EXPECT_TRUE(FileExists(P("link.c")));
  EXPECT_FALSE(FileExists(P("linkdir.c")));
  EXPECT_FALSE(FileExists(P("dangling.c")));
  EXPECT_EQ(ListDirectory(P("*.c")), (std::vector<std::string>{"link.c", "util.c"}));
}

TEST(OsFileContent, AddOwnerExecute) {
  TempDir tmp;
  tmp.Write("run.sh", "#!/bin/sh\n");
  const std::string file = tmp.Path("run.sh");
  // Sets the mode outright, so the result does not depend on the umask the tests run under.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(AddOwnerExecute(file));
  // The whole mode is compared: execute is added for the owner alone, not for group or others.
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
  EXPECT_FALSE(AddOwnerExecute(tmp.Path("none")));
}

TEST(OsPlaces, CurrentPathAtTheRootIsOneSlash) {
  ChangeDir in("/");
  // The root already ends with its separator, so no second one may be added.
  EXPECT_EQ(CurrentPath(), "/");
}

TEST(OsEnvironment, AnEmptyValueIsSet) {
  SetEnv("TOLVEX_UNIT_EMPTY", "");
  EXPECT_TRUE(IsEnvSet("TOLVEX_UNIT_EMPTY"));
  UnsetEnv("TOLVEX_UNIT_EMPTY");
}

// Standard input a pipe that holds a byte, as when a build runs in a
// pipeline: the pause is no key wait, so it neither ends early nor takes
// the byte from whatever reads standard input next.
TEST(OsConsole, PauseWithoutATerminalIsAPlainWait) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "k", 1), 1);
  // Kept so that standard input can be put back, as later tests run in the same process.
  const int saved_stdin = ::dup(STDIN_FILENO);
  ASSERT_GE(::dup2(fds[0], STDIN_FILENO), 0);
  const auto start = std::chrono::steady_clock::now();
  PauseOrKey(30);
  const auto waited = std::chrono::steady_clock::now() - start;
  ::dup2(saved_stdin, STDIN_FILENO);
  ::close(saved_stdin);
  // Only the lower limit is checked, because a busy machine may well take longer.
  EXPECT_GE(waited, std::chrono::milliseconds(30)) << "a wait never ends early";
  char left = 0;
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);  // a taken byte fails the test, not hangs it
  EXPECT_EQ(::read(fds[0], &left, 1), 1) << "the pause took the byte";
  EXPECT_EQ(left, 'k');
  ::close(fds[0]);
  ::close(fds[1]);
}
#endif

#ifndef _WIN32
// A line is measured by its words as the tool would get them, with quotes
// or without: each word's bytes, its end and a pointer.
TEST(OsCommandLine, ALineIsMeasuredByTheWordsTheToolGets) {
  // Each word costs its bytes, one closing zero byte and an 8-byte pointer: 10 + 11 + 12 = 33 for
  // a, bb and ccc.
  const std::size_t three_words = (1 + 9) + (2 + 9) + (3 + 9);
  // Four spellings of the same three words. Quotes, extra blanks and a trailing carriage return
  // must add nothing to the count.
  for (const char* line : {"a bb ccc", "  a\tbb\nccc  ", "a 'bb' \"c\"cc", "a b'b' ccc\r"}) {
    EXPECT_EQ(CommandLineTooLong(line, three_words), std::nullopt) << line;
    // A limit equal to the need is accepted above; one byte less gives the error with both
    // numbers.
    EXPECT_EQ(CommandLineTooLong(line, three_words - 1),
              "Error: the command takes 33 bytes, more than the system accepts (32)")
        << line;
  }
  // One byte over the limit for a single word, which is separate from the limit for the whole
  // command.
  const std::string long_word(131072, 'x');
  for (const std::string& line : {"cc " + long_word, "cc '" + long_word + "'"}) {
    // The total allowed is made huge, so that only the length of the word can be refused.
    EXPECT_EQ(CommandLineTooLong(line, 1 << 30),
              "Error: a word of the command is 131072 bytes long, more than the system "
              "accepts (131071)");
  }
  // One x fewer makes 131071 bytes, the longest word that passes.
  EXPECT_EQ(CommandLineTooLong("cc " + long_word.substr(1), 1 << 30), std::nullopt);
}
#endif

TEST(OsMemory, BlocksAreZeroedAndKeepTheirBytesWhenResized) {
  // From one page to past several huge pages, and back down.
  const std::size_t sizes[] = {4096, 1 << 16, 5 << 20, 12 << 20, 1 << 16};
  std::size_t size = sizes[0];
  char* block = static_cast<char*>(AllocateBlock(size));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::count(block, block + size, '\0'), static_cast<std::ptrdiff_t>(size));
  // The pattern repeats every 251 bytes, which does not divide the page size: byte 0 holds 0 but
  // byte 4096 holds 80, so a page that ends up in the wrong place is noticed.
  for (std::size_t i = 0; i < size; ++i) block[i] = static_cast<char>(i % 251);
  // The first round asks for the size the block already has, which must work like any other
  // resize.
  for (std::size_t next : sizes) {
    char* resized = static_cast<char*>(ResizeBlock(block, size, next));
    ASSERT_NE(resized, nullptr) << next;
    // Only the bytes common to both sizes are promised: all the old ones when growing, the first
    // part when shrinking.
    const std::size_t kept = std::min(size, next);
    for (std::size_t i = 0; i < kept; ++i) {
      ASSERT_EQ(resized[i], static_cast<char>(i % 251)) << "byte " << i << " of " << next;
    }
    // Continues the pattern through the added part, so that the next round can check the whole
    // block.
    for (std::size_t i = kept; i < next; ++i) resized[i] = static_cast<char>(i % 251);
    // The old pointer may no longer be valid after a resize, so the returned one takes its place
    // along with its size.
    block = resized;
    size = next;
  }
  FreeBlock(block, size);
  // Freeing nothing is allowed.
  FreeBlock(nullptr, 0);
}

}  // namespace
}  // namespace tolvex::os
