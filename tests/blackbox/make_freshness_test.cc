// Make mode with fake tools: a target its tool did write counts as
// written, and a build of the current directory holds its lock once.
#include <chrono>
#include <filesystem>
#include <string>

#include "blackbox/build_sandbox.h"
#include "os/os.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
// A file system with whole-second times: a tool that rewrites its object
// in the second of the last build, at the same size, leaves the stamp the
// object had. The launcher runs the compiler and then gives each object
// that second, as such a file system would.
TEST(MakeFreshness, AnObjectRewrittenInTheSameSecondAtTheSameSizeIsWritten) {
  BuildSandbox box(kGcc);
  box.WriteIni("launcher=" + box.S("second.sh") + "\n");
  box.sb.Write("second.sh",
               "#!/bin/sh\n\"$@\" || exit\n"
               "for a; do case $a in -o*) /usr/bin/touch -r second.ref \"${a#-o}\";; esac; done\n");
  os::AddOwnerExecute(box.S("second.sh"));
  const auto second =
      std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now()) -
      std::chrono::hours(1);
  box.sb.Write("second.ref", "");
  fs::last_write_time(box.S("second.ref"), second);
  box.sb.Write("app.wdprj", "makemode=on\nguilib=\nutil.c\n");
  box.sb.Write("util.c", "int main(void) { return 1; }\n");
  fs::last_write_time(box.S("util.c"), second - std::chrono::seconds(1));
  RunResult first = box.Run({"app.wdprj"});
  ASSERT_EQ(first.exit_code, 0) << first.output;
  ASSERT_EQ(fs::last_write_time(box.S("util.o")), second);

  box.sb.Write("util.c", "int main(void) { return 2; }\n");  // saved in that same second
  fs::last_write_time(box.S("util.c"), second);
  RunResult again = box.Run({"app.wdprj"});
  EXPECT_NE(again.output.find("*** util.c ***"), std::string::npos) << again.output;
  EXPECT_EQ(again.output.find("was not written"), std::string::npos) << again.output;
  EXPECT_EQ(again.exit_code, 0) << again.output;
  EXPECT_TRUE(box.sb.Exists("util.o"));
}
#endif

// Sources of the current directory, one spelt with "./" since its name
// starts with '-': one object directory, one lock. A run that waited for
// itself would hang until the sandbox gives up on it.
TEST(MakeFreshness, ASourceSpeltWithDotSlashTakesNoSecondLock) {
  BuildSandbox box(kGcc);
  box.sb.Write("a.c", "int main(void) { return 0; }\n");
  box.sb.Write("-b.c", "int b;\n");
  RunResult r = box.Run({"-inc", "a.c", "./-b.c"});
  EXPECT_EQ(r.output.find("Waiting for the other build"), std::string::npos) << r.output;
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(box.sb.Exists("a" + kExeExt)) << r.output;
}

}  // namespace
}  // namespace tolvex::testing
