// Files put in place as one step: a reader sees the old bytes or the new
// ones, a failed write leaves the old file, and a link is not followed
// unless asked.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "os/os.h"
#include "util/temp_dir.h"

namespace tolvex::os {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Names in the directory, so that a temporary file left behind shows.
std::vector<std::string> Names(const TempDir& tmp) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(tmp.dir())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplaceFileContent, WritesANewFileAndReplacesAnOldOneLeavingNothingBeside) {
  TempDir tmp;
  const std::string file = tmp.Path("tolvex.ini");
  const std::string bytes("a\0b\r\n\x1A", 6);
  EXPECT_TRUE(ReplaceFileContent(file, bytes));
  EXPECT_EQ(ReadFile(file), bytes);
  EXPECT_TRUE(ReplaceFileContent(file, "z"));
  EXPECT_EQ(ReadFile(file), "z");
  EXPECT_TRUE(ReplaceFileContent(file, ""));
  EXPECT_EQ(ReadFile(file), "");
  EXPECT_EQ(Names(tmp), std::vector<std::string>{"tolvex.ini"});
}

TEST(ReplaceFileContent, AFailedWriteLeavesTheOldFile) {
  TempDir tmp;
  tmp.Write("old.ini", "old");
  // A directory cannot be replaced by a file, nor can a file be made where
  // the directory is missing.
  tmp.MakeDir("dir.ini");
  EXPECT_FALSE(ReplaceFileContent(tmp.Path("dir.ini"), "new"));
  EXPECT_TRUE(IsDirectory(tmp.Path("dir.ini")));
  EXPECT_FALSE(ReplaceFileContent(tmp.Path("none/old.ini"), "new"));
  EXPECT_EQ(ReadFile(tmp.Path("old.ini")), "old");
  EXPECT_EQ(Names(tmp), (std::vector<std::string>{"dir.ini", "old.ini"}));
}

// One thread replaces the file over and over with one of two large texts
// while the other reads it: every read gives one of the two whole.
TEST(ReplaceFileContent, AReaderNeverSeesAPartOfTheFile) {
  TempDir tmp;
  const std::string file = tmp.Path("tolvex.ini");
  const std::string first(256 * 1024, 'a');
  const std::string second(128 * 1024, 'b');
  ASSERT_TRUE(ReplaceFileContent(file, first));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 30; ++i) ReplaceFileContent(file, i % 2 ? first : second);
    done = true;
  });
  int reads = 0;
  int torn = 0;
  int missing = 0;
  while (!done || reads == 0) {
    std::optional<std::string> got = ReadFile(file);
    ++reads;
    if (!got) {
      ++missing;
    } else if (*got != first && *got != second) {
      ++torn;
    }
  }
  writer.join();
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_EQ(missing, 0) << "of " << reads << " reads";
}

#ifndef _WIN32
TEST(ReplaceFileContent, KeepsThePermissionsOfTheOldFile) {
  TempDir tmp;
  tmp.Write("run.sh", "old");
  const std::string file = tmp.Path("run.sh");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec |
                            fs::perms::group_read);
  EXPECT_TRUE(ReplaceFileContent(file, "new"));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                fs::perms::owner_exec | fs::perms::group_read);
}

TEST(ReplaceFileContent, ALinkIsReplacedOrItsTargetWhenAsked) {
  TempDir tmp;
  tmp.Write("elsewhere/victim", "keep");
  tmp.Write("elsewhere/config.ini", "old");
  fs::create_symlink(tmp.Path("elsewhere/victim"), tmp.Path("_wdprj.sh"));
  fs::create_symlink("elsewhere/config.ini", tmp.Path("tolvex.ini"));

  EXPECT_TRUE(ReplaceFileContent(tmp.Path("_wdprj.sh"), "script"));
  EXPECT_FALSE(fs::is_symlink(tmp.Path("_wdprj.sh")));
  EXPECT_EQ(ReadFile(tmp.Path("_wdprj.sh")), "script");
  EXPECT_EQ(ReadFile(tmp.Path("elsewhere/victim")), "keep");

  EXPECT_TRUE(ReplaceFileContent(tmp.Path("tolvex.ini"), "new", AtLink::kReplaceTarget));
  EXPECT_TRUE(fs::is_symlink(tmp.Path("tolvex.ini")));
  EXPECT_EQ(ReadFile(tmp.Path("elsewhere/config.ini")), "new");
}
#endif

}  // namespace
}  // namespace tolvex::os
