// An installed tolvexc, whose directory its user cannot write, keeps its
// configuration in the user's own tolvex.ini. Run as a user without the
// right to write there: as root through setpriv (user nobody), else with
// the program's directory made read-only.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>

#include "blackbox/expected_output.h"
#include "config/scoped_env.h"
#include "os/os.h"
#include "support/program_run.h"
#include "support/sandbox.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
constexpr unsigned kNobody = 65534;

// Runs the sandbox's tolvexc without the right to write its directory, in
// the sandbox, with HOME `home` and PATH the sandbox's bin/.
class UnprivilegedRun {
 public:
  explicit UnprivilegedRun(const Sandbox& box) : box_(box) {}

  // False (with the reason in `why`) when no user lacks the right here.
  bool Prepare(std::string& why) {
    if (::geteuid() != 0) {
      fs::permissions(box_.ProgramDir(), fs::perms::owner_write | fs::perms::group_write |
                                             fs::perms::others_write,
                      fs::perm_options::remove);
      return true;
    }
    for (const char* candidate : {"/usr/bin/setpriv", "/bin/setpriv"}) {
      if (fs::exists(candidate)) setpriv_ = candidate;
    }
    if (setpriv_.empty()) {
      why = "running as root without setpriv (util-linux)";
      return false;
    }
    return true;
  }

  // A directory the user may write.
  void MakeOwnDirectory(const std::string& relative) const {
    box_.MakeDir(relative);
    if (!setpriv_.empty() && ::chown(box_.Path(relative).c_str(), kNobody, kNobody) != 0) {
      ADD_FAILURE() << "chown " << relative;
    }
  }

  RunResult Run(const std::string& home) const {
    ScopedEnv env({{"HOME", home},
                   {"XDG_CONFIG_HOME", std::nullopt},
                   {"PATH", box_.BinDir()},
                   {"HB_PATH", std::nullopt},
                   {"HB_ROOT", std::nullopt}});
    std::string command = box_.ProgramDir() + "tolvexc";
    if (!setpriv_.empty()) {
      command = setpriv_ + " --reuid=" + std::to_string(kNobody) +
                " --regid=" + std::to_string(kNobody) + " --clear-groups " + command;
    }
    RunResult result;
    std::error_code ignored;
    const fs::path saved = fs::current_path();
    fs::current_path(box_.dir());
    os::RunCommand(command, [&](std::string_view chunk) { result.output.append(chunk); },
                   &result.exit_code);
    fs::current_path(saved, ignored);
    return result;
  }

 private:
  const Sandbox& box_;
  std::string setpriv_;
};

// Under CI the case must run; elsewhere a machine may lack the means.
#define PREPARE_OR_SKIP(run)                                                   \
  do {                                                                         \
    std::string why;                                                           \
    if (!(run).Prepare(why)) {                                                 \
      if (std::getenv("CI") != nullptr) FAIL() << why;                         \
      GTEST_SKIP() << why;                                                     \
    }                                                                          \
  } while (false)

TEST(UserConfiguration, AnUnwritableProgramDirectoryGivesTheUsersFile) {
  Sandbox box;
  UnprivilegedRun run(box);
  PREPARE_OR_SKIP(run);
  run.MakeOwnDirectory("home");
  const std::string user_ini = box.Path("home/.config/tolvex/tolvex.ini");

  RunResult first = run.Run(box.Path("home"));
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(first.output, UpdateOptions(user_ini) + UsageText());
  EXPECT_EQ(box.Read("home/.config/tolvex/tolvex.ini"), WrittenIni({}));
  EXPECT_FALSE(box.Exists("prog/tolvex.ini"));

  RunResult second = run.Run(box.Path("home"));
  EXPECT_EQ(second.output, ReadOptions(user_ini) + UsageText());
}

TEST(UserConfiguration, TheProgramDirectorysFileIsReadUntilTheUserHasOne) {
  Sandbox box;
  box.Write("prog/tolvex.ini", "[VIEW]\nfont=from the administrator\n");
  UnprivilegedRun run(box);
  PREPARE_OR_SKIP(run);
  run.MakeOwnDirectory("home");
  const std::string prog_ini = box.ProgramDir() + "tolvex.ini";
  const std::string user_ini = box.Path("home/.config/tolvex/tolvex.ini");

  RunResult first = run.Run(box.Path("home"));
  EXPECT_EQ(first.output, ReadOptions(prog_ini) + UpdateOptions(user_ini) + UsageText());
  EXPECT_NE(box.Read("home/.config/tolvex/tolvex.ini").find("font=from the administrator\n"),
            std::string::npos);
  EXPECT_EQ(box.Read("prog/tolvex.ini"), "[VIEW]\nfont=from the administrator\n");

  RunResult second = run.Run(box.Path("home"));
  EXPECT_EQ(second.output, ReadOptions(user_ini) + UsageText());
}

// Without a home there is no file of the user's: the run says, as before,
// that the program's directory cannot be written.
TEST(UserConfiguration, WithoutAHomeTheProgramsDirectoryStaysThePlace) {
  Sandbox box;
  UnprivilegedRun run(box);
  PREPARE_OR_SKIP(run);
  const std::string prog_ini = box.ProgramDir() + "tolvex.ini";
  RunResult result = run.Run("");
  EXPECT_EQ(result.output, UpdateOptions(prog_ini) +
                               Message("", "Error. Can't write " + prog_ini + kLineEnd)
                                   .substr(kLineEnd.size()) +
                               UsageText());
}
#endif

// An installed program (the mark that the install rules put in
// share/tolvex/ beside its bin/) keeps its tolvex.ini per user even where
// it may write its own directory, as root may /usr/bin; the same program
// without the mark, as in its build directory, writes beside itself.
TEST(UserConfiguration, AnInstalledProgramWritesNothingBesideItself) {
  Sandbox box;
  const std::string exe = std::string("tolvexc") + (kLineEnd == "\r\n" ? ".exe" : "");
  for (const char* dir : {"usr/bin", "copy/bin"}) {
    box.MakeDir(dir);
    fs::copy_file(box.ProgramDir() + exe, box.Path(std::string(dir) + "/" + exe));
  }
  box.Write("usr/share/tolvex/installed", "");
  box.MakeDir("home");
  const EnvironmentChanges env = {{"HOME", box.Path("home")},
                                  {"XDG_CONFIG_HOME", std::nullopt},
                                  {"APPDATA", box.Path("home")},
                                  {"PATH", box.BinDir()},
                                  {"HB_PATH", std::nullopt},
                                  {"HB_ROOT", std::nullopt}};
#ifdef _WIN32
  const std::string user_ini = box.Path("home") + "\\Tolvex\\tolvex.ini";
#else
  const std::string user_ini = box.Path("home/.config/tolvex/tolvex.ini");
#endif
  RunResult installed = RunProgram(box.Path("usr/bin/" + exe), {}, env, box.dir(), {});
  EXPECT_EQ(installed.output, UpdateOptions(user_ini) + UsageText());
  EXPECT_FALSE(box.Exists("usr/bin/tolvex.ini"));
  EXPECT_EQ(RunProgram(box.Path("usr/bin/" + exe), {}, env, box.dir(), {}).output,
            ReadOptions(user_ini) + UsageText());

  fs::remove(user_ini);
  const std::string beside = box.Path("copy/bin/tolvex.ini");
  RunResult copy = RunProgram(box.Path("copy/bin/" + exe), {}, env, box.dir(), {});
  EXPECT_EQ(copy.output, UpdateOptions(beside) + UsageText());
  EXPECT_FALSE(fs::exists(user_ini));
}

}  // namespace
}  // namespace tolvex::testing
