// The README's examples, checked against the program: the usage text the
// manual shows (doc/command-line.md, where the README sends its reader), and
// the two example directories built the way the README says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "blackbox/expected_output.h"
#include "os/os.h"
#include "support/sandbox.h"

namespace tolvex::testing {
namespace {

std::string ReadSourceFile(const std::string& relative) {
  std::ifstream in(std::string(TOLVEX_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The indented block of the manual's command-line page that starts with the
// usage title, with its indentation taken off and LF line ends.
std::string ReadmeUsageBlock() {
  std::istringstream readme(ReadSourceFile("doc/command-line.md"));
  std::string line, block;
  bool inside = false;
  while (std::getline(readme, line)) {
    if (!inside && line == "    Tolvex - Wendix Builder 1.21") inside = true;
    if (!inside) continue;
    if (line.rfind("    ", 0) != 0) break;
    block += (block.empty() ? "" : "\n") + line.substr(4);
  }
  return block;
}

TEST(Readme, ShowsTheUsageTextThatTolvexcPrints) {
  const std::string usage = ReadmeUsageBlock();
  ASSERT_FALSE(usage.empty());
  Sandbox box;
  RunResult run = box.Run({});
  EXPECT_EQ(run.exit_code, 0);
  const std::size_t title = run.output.find("Tolvex - Wendix Builder 1.21");
  ASSERT_NE(title, std::string::npos) << run.output;
  EXPECT_EQ(run.output.substr(title), Lines(usage));
}

#ifndef _WIN32
// Copies an example into a sandbox, builds it there as the README says and
// runs the program.
std::string BuildExampleAndRun(Sandbox& box, const std::string& example,
                               const std::vector<std::string>& args,
                               std::string* build_output = nullptr) {
  std::filesystem::copy(std::string(TOLVEX_SOURCE_DIR) + "/examples/" + example, box.Path("work"),
                        std::filesystem::copy_options::recursive);
  const std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}};
  RunResult run = box.Run(args, env, "work");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("=== hello created successfully! ==="), std::string::npos)
      << run.output;
  if (build_output != nullptr) *build_output = run.output;
  std::string said;
  int status = -1;
  os::RunCommand(box.Path("work/hello"), [&](std::string_view chunk) { said.append(chunk); },
                 &status);
  EXPECT_EQ(status, 0);
  return said;
}

bool HasGcc() {
  return std::filesystem::exists("/usr/bin/gcc") && std::filesystem::exists("/usr/bin/ar");
}

TEST(Readme, HelloExampleBuildsWithItsOwnConfiguration) {
  if (!HasGcc()) GTEST_SKIP() << "no gcc in /usr/bin";
  Sandbox box;
  std::string output;
  EXPECT_EQ(BuildExampleAndRun(box, "hello", {"hello.c", "greet.c"}, &output),
            "Hello from Tolvex!\n");
  // A plain C program: no Harbour to check, no GUI library.
  EXPECT_EQ(output.find("Wrong options"), std::string::npos) << output;
  EXPECT_NE(output.find(Lines("\nHarbour: No Guilib: No BuildRes: No GuiFlags: No Mt mode:No\n")),
            std::string::npos)
      << output;
  // Its tolvex.ini holds everything the run needs, so it is left as it was.
  EXPECT_EQ(box.Read("work/tolvex.ini"), ReadSourceFile("examples/hello/tolvex.ini"));
}

TEST(Readme, ProjectExampleBuildsWithItsOwnConfiguration) {
  if (!HasGcc()) GTEST_SKIP() << "no gcc in /usr/bin";
  Sandbox box;
  EXPECT_EQ(BuildExampleAndRun(box, "project", {"app"}),
            "Hello, world, from the greet library (release build)\n");
  EXPECT_EQ(box.Read("work/tolvex.ini"), ReadSourceFile("examples/project/tolvex.ini"));
  EXPECT_TRUE(box.Exists("work/out/libgreet.a"));
}
#endif

}  // namespace
}  // namespace tolvex::testing
