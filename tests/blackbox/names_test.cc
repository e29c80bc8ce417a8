// Names that a hostile or unlucky user meets: directories and files with
// blanks reach every tool as one name each; a build script runs no command
// hidden in a file name that a wildcard found.
#include <filesystem>

#include "blackbox/build_sandbox.h"
#include "os/os.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
const Family& kHostFamily = kMingw;
#else
const Family& kHostFamily = kGcc;
#endif

// The sandbox with Harbour under "h b" and, where the compiler is run by
// its directory, the compiler under "my bin".
class NamesWithBlanks : public ::testing::Test {
 protected:
  NamesWithBlanks() : box(kHostFamily) {
    fs::rename(box.S("hb"), box.S("h b"));
    std::string bin = box.S("bin");
#ifdef _WIN32
    fs::rename(bin, box.S("my bin"));
    bin = box.S("my bin");
#endif
    box.sb.Write("tolvex.ini", "[HARBOUR]\nharbour_path=" + box.S("h b") +
                                   "\n[GUILIB]\nid=wendix\npath=" + box.S("gui") +
                                   "\n[C_COMPILER]\nid=" + kHostFamily.id + "\nbin_path=" + bin +
                                   "\nharbour_lib_path=" + box.S("h b/lib") + "\n");
    box.Run({});
  }

  BuildSandbox box;
};

TEST_F(NamesWithBlanks, EveryToolGetsEachNameWhole) {
  box.sb.Write("src dir/hello.prg", "function main\n");
  box.sb.Write("src dir/c funcs.c", "");
  box.sb.MakeDir("out dir");
  const std::string out = box.S("out dir/my app") + kExeExt;
  RunResult r = box.Run({"-gui=", "-obobj dir", "-o" + box.S("out dir/my app"),
                         box.S("src dir/hello.prg"), box.S("src dir/c funcs.c")});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("=== " + out + " created successfully! ==="), std::string::npos)
      << r.output;
  EXPECT_TRUE(fs::exists(out));
  // Each tool wrote the file it was told to, under its whole name.
  EXPECT_FALSE(box.sb.Exists("obj dir/" + kHostFamily.id + "/hello.c")) << "erased at the end";
  const std::vector<std::string> log = box.Log();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.front().find(box.S("src dir/hello.prg")), std::string::npos) << log.front();
}

// Runs the build script in the sandbox with the fake tools on PATH.
void RunScript(const BuildSandbox& box, const std::string& script) {
  const fs::path saved = fs::current_path();
  const std::string saved_path = os::GetEnv("PATH");
  fs::current_path(box.sb.dir());
  os::SetEnv("FAKE_LOG", box.S("tools.log"));
  os::SetEnv("PATH", box.sb.BinDir());
#ifdef _WIN32
  const std::string command = "cmd /c " + script;
#else
  const std::string command = "/bin/sh " + script;
#endif
  std::string output;
  os::RunCommand(command, [&](std::string_view chunk) { output.append(chunk); });
  os::SetEnv("PATH", saved_path);
  os::UnsetEnv("FAKE_LOG");
  fs::current_path(saved);
}

#ifdef _WIN32
const char kScript[] = "_wdprj.bat";
// Names Windows allows that cmd.exe would read as operators.
const std::vector<std::string> kHostileNames = {"b&copy nul X&.c", "R&D.c", "x^y.c",
                                                "report(1).c", "100%.c", "-v.c"};
#else
const char kScript[] = "_wdprj.sh";
const std::vector<std::string> kHostileNames = {
    "b;touch${IFS}X;.c", "f$(touch${IFS}X).c", "g>X.c", "R&D.c", "report(1).c", "#x.c",
    "a*.c", "-v.c"};
#endif

TEST(HostileScriptNames, TheBuildScriptRunsNoCommandHiddenInAFileName) {
  BuildSandbox box(kHostFamily);
  for (const std::string& name : kHostileNames) box.sb.Write(name, "");
  RunResult r = box.Run({"-creatscr", "-gui=", "*.c"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  RunScript(box, kScript);
  EXPECT_FALSE(box.sb.Exists("X")) << box.sb.Read(kScript);
  const std::string log = box.sb.Read("tools.log");
  for (const std::string& name : kHostileNames) {
    const std::string given = name == "-v.c" ? "." + std::string(1, kSep) + name : name;
    EXPECT_NE(log.find(" " + given + "\n"), std::string::npos) << given << "\n" << log;
  }
  // Its object, too, reaches the linker as a file.
  EXPECT_NE(log.find(" ." + std::string(1, kSep) + "-v.o "), std::string::npos) << log;
}

// A project shared between systems may write its object directory with
// either separator: the commands and the script name it the host's way, and
// the script's tools write the objects there.
TEST(ObjectPathSeparators, TheScriptWritesTheObjectsWhereverTheProjectPutsThem) {
  for (const std::string objpath : {"out/obj", "out\\obj"}) {
    SCOPED_TRACE(objpath);
    BuildSandbox box(kHostFamily);
    box.sb.Write("main.prg", "function main\n");
    box.sb.Write("util.c", "");
    box.sb.Write("app.wdprj", "objpath=" + objpath + "\nguilib=\nmain.prg\nutil.c\n");
    RunResult r = box.Run({"-creatscr", "app.wdprj"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string object =
        "out" + std::string(1, kSep) + "obj" + kSep + kHostFamily.id + kSep + "util.o";
    EXPECT_NE(box.sb.Read(kScript).find(object), std::string::npos) << box.sb.Read(kScript);
    RunScript(box, kScript);
    for (const char* name : {"main.o", "util.o"}) {
      EXPECT_TRUE(box.sb.Exists("out/obj/" + kHostFamily.id + "/" + name))
          << name << "\n" << box.sb.Read(kScript) << box.sb.Read("tools.log");
    }
  }
}

}  // namespace
}  // namespace tolvex::testing
