// tolvexc never leaves a file of its own half written and never writes
// through a link it did not make: tolvex.ini and the build script are put
// in place as one step.
#include <gtest/gtest.h>

#include <filesystem>

#include "blackbox/expected_output.h"
#include "support/sandbox.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
// Puts a shell script named tolvexc in place of the program copy, which
// becomes tolvexc.real in the same directory (so that it still finds its
// tolvex.ini there). `body` runs it as "$real".
void WrapProgram(const Sandbox& box, const std::string& body) {
  const std::string program = box.ProgramDir() + "tolvexc";
  fs::rename(program, program + ".real");
  box.Write("prog/tolvexc", "#!/bin/sh\nreal=\"$0.real\"\n" + body + "\n");
  fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
}

// A configuration that registers a compiler of its own and leaves out what
// loading adds, so that every run that reads it whole writes it back.
std::string IniWithOwnCompiler(const Sandbox& box) {
  return "[HARBOUR]\nharbour_path=" + box.Path("hb") +
         "\n[C_COMPILER]\nid=mine\nfamily=gcc\ndef_cflags=-DMINE_ONLY\n";
}

// A disk that takes no more than 512 bytes per file: the write-back, longer
// than that, fails, and the file stays as it was, with a message.
TEST(IniIntegrity, AFailedWriteBackLeavesTheOldFileAndSaysSo) {
  Sandbox box;
  WrapProgram(box, "trap '' XFSZ\nulimit -f 1\nexec \"$real\" \"$@\"");
  const std::string old_text = IniWithOwnCompiler(box);
  box.Write("prog/tolvex.ini", old_text);
  const std::string ini = box.ProgramDir() + "tolvex.ini";
  RunResult run = box.Run({});
  EXPECT_EQ(run.output, ReadOptions(ini) + UpdateOptions(ini) + kLineEnd +
                            "Error. Can't write " + ini + kLineEnd + UsageText());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(box.Read("prog/tolvex.ini"), old_text);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(box.ProgramDir())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"tolvex.ini", "tolvexc", "tolvexc.real"}));
}

// Two runs at once, twenty times: the one that reads while the other writes
// back reads the old file or the new one, never a part of it, so the
// registered compiler and its flags stay.
TEST(IniIntegrity, TwoRunsAtOnceKeepTheRegisteredCompiler) {
  Sandbox box;
  WrapProgram(box, "\"$real\" \"$@\" & \"$real\" \"$@\"\nwait");
  int lost = 0;
  for (int round = 0; round < 20; ++round) {
    box.Write("prog/tolvex.ini", IniWithOwnCompiler(box));
    box.Run({"-q"});
    const std::string text = box.Read("prog/tolvex.ini");
    if (text.find("\nid=mine\n") == std::string::npos ||
        text.find("\ndef_cflags=-DMINE_ONLY\n") == std::string::npos) {
      ++lost;
    }
  }
  EXPECT_EQ(lost, 0);
}

TEST(IniIntegrity, ALinkedIniStaysALinkAndItsTargetIsUpdated) {
  Sandbox box;
  box.Write("dotfiles/tolvex.ini", IniWithOwnCompiler(box));
  fs::create_symlink(box.Path("dotfiles/tolvex.ini"), box.ProgramDir() + "tolvex.ini");
  box.Run({});
  EXPECT_TRUE(fs::is_symlink(box.ProgramDir() + "tolvex.ini"));
  EXPECT_NE(box.Read("dotfiles/tolvex.ini").find("\n[VIEW]\n"), std::string::npos);
}

#endif

}  // namespace
}  // namespace tolvex::testing
