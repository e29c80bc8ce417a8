// -compdb writes compile_commands.json and runs nothing; clang reads it.
#include <cstdlib>
#include <filesystem>

#include "blackbox/build_sandbox.h"
#include "os/os.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

// Expected text is written with LF and turned into the platform's line ends here. The std::string
// around c gives both arms of the conditional one type.
std::string Lines(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? kLineEnd : std::string(1, c);
  return out;
}

// One entry of the database as the writer lays it out.
std::string Entry(const std::string& dir, const std::string& file, const std::string& output,
                  const std::string& command) {
  // The command is cut at single spaces: "gcc -c" gives the words at 0 to 3 and 4 to 6 and so
  // "gcc", "-c". A path with a space would fall apart into two arguments, and two spaces in a row
  // would give an empty one, so callers must pass neither.
  std::string args;
  std::size_t start = 0;
  while (start < command.size()) {
    std::size_t end = command.find(' ', start);
    if (end == std::string::npos) end = command.size();
    std::string word = command.substr(start, end - start);
    std::string escaped;
    // Only backslashes are escaped, so the words must hold no quotes or control characters.
    for (char c : word) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    args += (args.empty() ? "\"" : ", \"") + escaped + "\"";
    start = end + 1;
  }
  auto json = [](std::string text) {
    std::string out;
    for (char c : text) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return "\"" + out + "\"";
  };
  // The entry ends at its brace without a line end, because the caller adds either the comma
  // before the next entry or the closing bracket.
  return Lines("  {\n    \"directory\": " + json(dir) + ",\n    \"file\": " + json(file) +
               ",\n    \"output\": " + json(output) + ",\n    \"arguments\": [" + args +
               "]\n  }");
}

TEST(CompDb, RecordsEveryCCompileOfTheProjectAndItsSubProjectsAndRunsNothing) {
  BuildSandbox box(kMingw);
  box.sb.Write("main.prg", "function main\n");
  box.sb.Write("util.c", "");
  box.sb.Write("app.wdprj", "guilib=\nobjpath=obj\nmakemode=on\nlibs=util\nmain.prg\n"
                            ":project\ntarget=lib\nutil.c\n");
  // An object that already exists must neither drop util.c from the database, although make mode
  // is on, nor be written again.
  box.sb.Write("obj/mingw/util.o", "made before");
  RunResult r = box.Run({"app", "-compdb", "-creatscr", "-launcher=ccache"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_FALSE(box.sb.Exists("tools.log")) << "no tool runs";
  EXPECT_FALSE(box.sb.Exists("_wdprj.sh") || box.sb.Exists("_wdprj.bat")) << "-compdb wins";
  EXPECT_FALSE(box.sb.Exists("obj/mingw/.tolvex_log"));
  EXPECT_EQ(box.sb.Read("obj/mingw/util.o"), "made before");

  // dir() ends in a separator, which the "directory" value does not have.
  const std::string dir = box.sb.dir().substr(0, box.sb.dir().size() - 1);
  const std::string obj = "obj" + std::string(1, kSep) + "mingw" + kSep;
  // The backslash before gcc is expected on every platform, and Entry doubles it for JSON. No
  // ccache stands in front, although -launcher was given.
  const std::string cc = box.S("bin") + "\\gcc -c -Wall -I" + box.S("hb/include") + " -I. -o";
  // The sub-project's entry comes before the main one. The entry for main.prg names the C file
  // Harbour would generate, which need not exist yet.
  EXPECT_EQ(box.sb.Read("compile_commands.json"),
            Lines("[\n") + Entry(dir, "util.c", obj + "util.o", cc + obj + "util.o util.c") +
                Lines(",\n") +
                Entry(dir, obj + "main.c", obj + "main.o",
                      cc + obj + "main.o " + obj + "main.c") +
                Lines("\n]\n"));
}

#ifndef _WIN32
// The database of examples/project, read by clang's own tools: clang-check
// compiles main.c only with the -I of its entry, which finds greet.h.
TEST(CompDb, ClangReadsTheDatabaseOfTheProjectExample) {
  const char* clang_check = "/usr/bin/clang-check";
  if (!fs::exists(clang_check)) {
    // On a CI machine a missing tool fails the test, so that it cannot be skipped there unnoticed.
    if (std::getenv("CI") != nullptr) FAIL() << "no clang-check (Debian: clang-tools)";
    GTEST_SKIP() << "no clang-check (Debian: clang-tools)";
  }
  Sandbox box;
  fs::copy(std::string(TOLVEX_SOURCE_DIR) + "/examples/project", box.Path("work"),
           fs::copy_options::recursive);
  auto check = [&] {
    std::string said;
    int status = -1;
    os::RunCommand(std::string(clang_check) + " -p " + box.Path("work") + " " +
                       box.Path("work/src/main.c") + " " + box.Path("work/lib/greet.c"),
                   [&](std::string_view chunk) { said.append(chunk); }, &status);
    return std::make_pair(status, said);
  };
  // This has to run before the database is written: it shows that the later success comes from the
  // database and not from clang-check finding greet.h by itself.
  EXPECT_NE(check().first, 0) << "without a database clang-check cannot compile";
  RunResult r = box.Run({"app", "-compdb"}, {{"PATH", "/usr/bin:/bin"}}, "work");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  auto [status, said] = check();
  EXPECT_EQ(status, 0) << said;
  EXPECT_FALSE(box.Exists("work/hello"));
}
#endif

}  // namespace
}  // namespace tolvex::testing
