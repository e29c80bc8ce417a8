// C compiles through the launchers users put in front of gcc: distcc
// handing them to two distccd daemons on loopback ports, and ccache
// serving a clean rebuild from its cache. Real Harbour, real gcc, Debian's
// distcc and ccache; every program built is run.
#ifndef _WIN32

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "harbour/harbour_sandbox.h"
#include "util/temp_dir.h"

namespace tolvex::testing {
namespace {

namespace fs = std::filesystem;

const char kDistcc[] = "/usr/bin/distcc";
const char kDistccd[] = "/usr/bin/distccd";
const char kCcache[] = "/usr/bin/ccache";
const char kRedisServer[] = "/usr/bin/redis-server";

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string ReadIfThere(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A program of `parts` modules part01.prg ... and main.prg, which prints
// the sum of what they return: 1 + 2 + ... + parts; in the sandbox's
// directory `dir` (ending in "/") when one is given.
void WriteProgram(const Sandbox& box, int parts, const std::string& dir = "") {
  std::string sum = "0";
  for (int i = 1; i <= parts; ++i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    box.Write(dir + "part" + n + ".prg",
              "FUNCTION Part" + n + "()\nRETURN " + std::to_string(i) + "\n");
    sum += " + Part" + n + "()";
  }
  box.Write(dir + "main.prg", CgiProgram("   ? hb_ntos( " + sum + " )\n"));
}

std::string SumUpTo(int parts) { return std::to_string(parts * (parts + 1) / 2); }

const std::vector<std::string> kProgramArgs = {"main.prg", "part*.prg", "-gui=", "-gtcgi"};

// One distccd on a loopback port, its log and pid file in `dir` (ending in
// a separator), which its user "nobody" may write; stopped when the object
// goes.
class Distccd {
 public:
  Distccd(const std::string& dir, int port) : log_(dir + "distccd-" + std::to_string(port) + ".log"),
                                               pid_file_(dir + "distccd-" + std::to_string(port) + ".pid") {
    const std::string command = std::string(kDistccd) +
                                " --daemon --user nobody --allow 127.0.0.1 --listen 127.0.0.1"
                                " --jobs 4 --port " + std::to_string(port) + " --log-file " + log_ +
                                " --pid-file " + pid_file_;
    std::string output;
    int code = -1;
    if (os::RunCommand(command, [&](std::string_view chunk) { output.append(chunk); }, &code) !=
            os::kRunStarted || code != 0) {
      return;
    }
    // The daemon writes its pid once it listens; a port in use ends it.
    for (int tries = 0; tries < 100 && !pid_; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const std::string text = ReadIfThere(pid_file_);
      if (!text.empty() && text.back() == '\n') pid_ = std::stoi(text);
      if (ReadIfThere(log_).find("ERROR") != std::string::npos) break;
    }
  }
  ~Distccd() {
    if (pid_) kill(*pid_, SIGTERM);
  }
  Distccd(const Distccd&) = delete;
  Distccd& operator=(const Distccd&) = delete;

  bool running() const { return pid_.has_value(); }
  std::string Log() const { return ReadIfThere(log_); }

 private:
  std::string log_;
  std::string pid_file_;
  std::optional<int> pid_;
};

// One redis-server on a loopback port, its files in `dir` (ending in a
// separator), no data kept on the disk; stopped when the object goes.
class RedisServer {
 public:
  RedisServer(const std::string& dir, int port)
      : log_(dir + "redis-" + std::to_string(port) + ".log"),
        pid_file_(dir + "redis-" + std::to_string(port) + ".pid") {
    const std::string command = std::string(kRedisServer) + " --bind 127.0.0.1 --port " +
                                std::to_string(port) + " --dir " + dir +
                                " --save '' --appendonly no --daemonize yes --pidfile " +
                                pid_file_ + " --logfile " + log_;
    int code = -1;
    if (os::RunCommand(command, [](std::string_view) {}, &code) != os::kRunStarted || code != 0) {
      return;
    }
    // It says so in its log once it listens; a port in use ends it.
    for (int tries = 0; tries < 100 && !ready_; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const std::string log = ReadIfThere(log_);
      const std::string pid = ReadIfThere(pid_file_);
      if (!pid_ && !pid.empty() && pid.back() == '\n') pid_ = std::stoi(pid);
      ready_ = pid_ && log.find("Ready to accept connections") != std::string::npos;
      if (log.find("Address already in use") != std::string::npos) break;
    }
  }
  ~RedisServer() {
    if (pid_) kill(*pid_, SIGTERM);
  }
  RedisServer(const RedisServer&) = delete;
  RedisServer& operator=(const RedisServer&) = delete;

  bool running() const { return ready_; }

 private:
  std::string log_;
  std::string pid_file_;
  std::optional<int> pid_;
  bool ready_ = false;
};

class Launcher : public RealHarbour {
 protected:
  void SetUp() override {
    RealHarbour::SetUp();
    if (IsSkipped()) return;
    for (const char* tool : {kDistcc, kDistccd, kCcache}) {
      if (!fs::exists(tool)) GTEST_SKIP() << tool << " is missing: .ci/run installs distcc and ccache";
    }
  }

  // Two daemons on free loopback ports, or a failure.
  void StartDaemons() {
    fs::permissions(daemon_dir_.dir(), fs::perms::all);
    int port = 20000 + static_cast<int>(getpid() % 20000);
    for (int tries = 0; tries < 10 && daemons_.size() < 2; ++tries) {
      auto daemon = std::make_unique<Distccd>(daemon_dir_.dir(), port);
      if (daemon->running()) {
        hosts_ += " 127.0.0.1:" + std::to_string(port) + "/4";
        daemons_.push_back(std::move(daemon));
      }
      port += 7;
    }
    ASSERT_EQ(daemons_.size(), 2u) << "no free ports for distccd";
  }

  // What distcc needs to reach the daemons and only them: its own state
  // directory, and no compiling here when they fail. "--randomize" spreads
  // the compiles of a serial build over both.
  std::map<std::string, std::string> DistccEnvironment() const {
    fs::create_directories(box.Path("distcc-state"));
    return {{"DISTCC_HOSTS", "--randomize" + hosts_},
            {"DISTCC_DIR", box.Path("distcc-state")},
            {"DISTCC_FALLBACK", "0"}};
  }

  std::map<std::string, std::string> CcacheEnvironment() const {
    return {{"CCACHE_DIR", box.Path("ccache")}};
  }

  // ccache's figure of this name, as --print-stats gives it, for the cache
  // in the sandbox's directory `cache`.
  int CcacheFigure(const std::string& name, const std::string& cache = "ccache") const {
    std::string stats;
    os::RunCommand("/usr/bin/env CCACHE_DIR=" + box.Path(cache) + " " + kCcache + " --print-stats",
                   [&](std::string_view chunk) { stats.append(chunk); });
    const std::size_t at = stats.find("\n" + name + "\t");
    return at == std::string::npos ? -1 : std::stoi(stats.substr(at + name.size() + 2));
  }

  TempDir daemon_dir_;  // not below the sandbox, which only its owner may enter
  std::vector<std::unique_ptr<Distccd>> daemons_;
  std::string hosts_;
};

TEST_F(Launcher, DistccSpreadsTheCompilesOverTwoDaemons) {
  StartDaemons();
  constexpr int kParts = 40;
  WriteIni("launcher=distcc\n");
  WriteProgram(box, kParts);
  // Where tolvexc has -jobs, more compiles are in flight than this machine
  // has cores: the daemons run them, the Harbour steps stay here.
  std::vector<std::string> args = kProgramArgs;
  if (Build({"-jobs=16"}).exit_code == 0) args.push_back("-jobs=16");
  RunResult r = Build(args, "", DistccEnvironment());
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(EndsWith(r.output, Succeeded("main"))) << r.output;
  EXPECT_EQ(Count(r.output, "\n> distcc gcc -c "), kParts + 1u) << r.output;
  EXPECT_EQ(Count(r.output, "distcc"), kParts + 1u) << "only the C compiles: " << r.output;
  EXPECT_EQ(RunProgram("main"), Printed({SumUpTo(kParts)}));
  std::size_t compiled = 0;
  for (const auto& daemon : daemons_) {
    const std::size_t jobs = Count(daemon->Log(), " COMPILE_OK ");
    EXPECT_GT(jobs, 0u) << daemon->Log();
    compiled += jobs;
  }
  EXPECT_EQ(compiled, kParts + 1u);
}

TEST_F(Launcher, CcacheServesACleanRebuildFromItsCache) {
  constexpr int kParts = 10;
  WriteIni("launcher=ccache\n");
  WriteProgram(box, kParts);
  RunResult cold = Build(kProgramArgs, "", CcacheEnvironment());
  EXPECT_TRUE(EndsWith(cold.output, Succeeded("main"))) << cold.output;
  EXPECT_EQ(Count(cold.output, "\n> ccache gcc -c "), kParts + 1u) << cold.output;
  EXPECT_EQ(RunProgram("main"), Printed({SumUpTo(kParts)}));
  EXPECT_EQ(CcacheFigure("cache_miss"), kParts + 1);

  // Nothing is kept between builds but the cache: every C file is made and
  // compiled again, and ccache has each object already.
  fs::remove(box.Path("main"));
  for (const auto& entry : fs::directory_iterator(box.dir())) {
    const std::string ext = entry.path().extension().string();
    EXPECT_TRUE(ext != ".c" && ext != ".o") << entry.path();
  }
  RunResult again = Build(kProgramArgs, "", CcacheEnvironment());
  EXPECT_TRUE(EndsWith(again.output, Succeeded("main"))) << again.output;
  EXPECT_EQ(CcacheFigure("direct_cache_hit") + CcacheFigure("preprocessed_cache_hit"), kParts + 1);
  EXPECT_EQ(CcacheFigure("cache_miss"), kParts + 1) << "no new misses";
  EXPECT_EQ(RunProgram("main"), Printed({SumUpTo(kParts)}));
}

// Two CI runners, each with a checkout of its own and an empty cache of its
// own, share ccache's remote storage (a redis-server here on loopback):
// the second runner's build gets every C compile from the first's.
TEST_F(Launcher, CcacheSharesItsCacheBetweenRunnersThroughRedis) {
  if (!fs::exists(kRedisServer)) {
    if (std::getenv("CI") != nullptr) FAIL() << kRedisServer << " is missing";
    GTEST_SKIP() << kRedisServer << " is missing: .ci/run installs redis-server";
  }
  fs::permissions(daemon_dir_.dir(), fs::perms::all);
  std::unique_ptr<RedisServer> redis;
  int port = 30000 + static_cast<int>(getpid() % 20000);
  for (int tries = 0; tries < 10; ++tries, port += 11) {
    redis = std::make_unique<RedisServer>(daemon_dir_.dir(), port);
    if (redis->running()) break;
  }
  ASSERT_TRUE(redis && redis->running()) << "no free port for redis-server";

  constexpr int kParts = 10;
  WriteIni("launcher=ccache\n");
  for (const char* runner : {"runner1/", "runner2/"}) {
    WriteProgram(box, kParts, runner);
    box.Write(std::string(runner) + "tolvex.ini", box.Read("tolvex.ini"));
  }
  auto environment = [&](const std::string& cache) {
    return std::map<std::string, std::string>{
        {"CCACHE_DIR", box.Path(cache)},
        {"CCACHE_REMOTE_STORAGE", "redis://127.0.0.1:" + std::to_string(port)},
        {"CCACHE_BASEDIR", box.dir()}};
  };
  RunResult first = Build(kProgramArgs, "runner1", environment("cache1"));
  EXPECT_TRUE(EndsWith(first.output, Succeeded("main"))) << first.output;
  EXPECT_EQ(CcacheFigure("cache_miss", "cache1"), kParts + 1);
  EXPECT_EQ(CcacheFigure("remote_storage_error", "cache1"), 0);

  RunResult second = Build(kProgramArgs, "runner2", environment("cache2"));
  EXPECT_TRUE(EndsWith(second.output, Succeeded("main"))) << second.output;
  EXPECT_EQ(Count(second.output, "\n> ccache gcc -c "), kParts + 1u) << second.output;
  EXPECT_EQ(CcacheFigure("remote_storage_hit", "cache2"), kParts + 1);
  EXPECT_EQ(CcacheFigure("cache_miss", "cache2"), 0);
  EXPECT_EQ(RunProgram("runner2/main"), Printed({SumUpTo(kParts)}));
}

// Make mode through a launcher: the compiler's list of what a C step read
// comes from -MD -MF on the command line (ccache compiles nothing while
// gcc's list variables are set), is logged, and is right after a ccache hit
// too, which restores the list with the object. cfg.h is forced in by
// cflags, so only the compiler's list names it.
class LauncherMakeMode : public Launcher {
 protected:
  void WriteMakeProject() const {
    box.Write("app.wdprj", "makemode=on\nobjpath=obj\ngtlib=gtcgi\ncflags=-include cfg.h\n"
                           "main.prg\ncfg.c\n");
    box.Write("main.prg", CgiProgram("   ? CFGVALUE()\n"));
    box.Write("cfg.c", "#include \"hbapi.h\"\nHB_FUNC( CFGVALUE ) { hb_retc( CFG_VALUE ); }\n");
  }
  // cfg.h with this value, newer than anything built so far.
  void WriteHeader(const std::string& value) const {
    const std::string path = box.Path("cfg.h");
    const auto before = fs::exists(path) ? fs::last_write_time(path) : fs::file_time_type::min();
    box.Write("cfg.h", "#define CFG_VALUE \"" + value + "\"\n");
    const auto built = box.Exists("obj/gcc/cfg.o") ? fs::last_write_time(box.Path("obj/gcc/cfg.o"))
                                                   : fs::last_write_time(path);
    fs::last_write_time(path, std::max(before, built) + std::chrono::seconds(2));
  }
  // The log's line of cfg.o: the compiler's list ("!"), cfg.h in it.
  void ExpectListedHeader() const {
    const std::string log = ReadIfThere(box.Path("obj/gcc/.tolvex_log"));
    const std::size_t at = log.rfind("\nobj/gcc/cfg.o\t");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string line = log.substr(at + 1, log.find('\n', at + 1) - at - 1);
    EXPECT_NE(line.find("\t!"), std::string::npos) << line;
    EXPECT_NE(line.find(":cfg.h\t"), std::string::npos) << line;
  }
  void ExpectNoListLeft() const {
    for (const auto& entry : fs::recursive_directory_iterator(box.dir())) {
      EXPECT_NE(entry.path().extension().string(), ".d") << entry.path();
    }
  }
  RunResult BuildApp(const std::map<std::string, std::string>& env) const {
    RunResult r = Build({"app"}, "", env);
    EXPECT_TRUE(EndsWith(r.output, Succeeded("main"))) << r.output;
    return r;
  }
};

TEST_F(LauncherMakeMode, CcacheGivesTheListOnAMissAndOnAHit) {
  WriteIni("launcher=ccache\n");
  WriteMakeProject();
  WriteHeader("one");
  RunResult cold = BuildApp(CcacheEnvironment());
  EXPECT_NE(cold.output.find("> ccache gcc -c -Wall -include cfg.h -I"), std::string::npos)
      << cold.output;
  EXPECT_NE(cold.output.find(" -MD -MF obj/gcc/.tolvex_cfg.o.d\n"), std::string::npos) << cold.output;
  EXPECT_EQ(RunProgram("main"), Printed({"one"}));
  ExpectListedHeader();
  WriteHeader("two");
  BuildApp(CcacheEnvironment());
  EXPECT_EQ(RunProgram("main"), Printed({"two"}));
  const int misses = CcacheFigure("cache_miss");
  // Everything made again: ccache serves the C compiles, with their lists.
  fs::remove_all(box.Path("obj"));
  BuildApp(CcacheEnvironment());
  EXPECT_EQ(CcacheFigure("cache_miss"), misses) << "served from the cache";
  EXPECT_EQ(RunProgram("main"), Printed({"two"}));
  ExpectListedHeader();
  WriteHeader("three");
  BuildApp(CcacheEnvironment());
  EXPECT_EQ(RunProgram("main"), Printed({"three"}));
  ExpectNoListLeft();
}

TEST_F(LauncherMakeMode, DistccGivesTheList) {
  StartDaemons();
  WriteIni("launcher=distcc\n");
  WriteMakeProject();
  WriteHeader("one");
  RunResult first = BuildApp(DistccEnvironment());
  EXPECT_NE(first.output.find(" -MD -MF obj/gcc/.tolvex_cfg.o.d\n"), std::string::npos) << first.output;
  EXPECT_EQ(RunProgram("main"), Printed({"one"}));
  ExpectListedHeader();
  WriteHeader("two");
  BuildApp(DistccEnvironment());
  EXPECT_EQ(RunProgram("main"), Printed({"two"}));
  std::size_t compiled = 0;
  for (const auto& daemon : daemons_) compiled += Count(daemon->Log(), " COMPILE_OK ");
  EXPECT_EQ(compiled, 4u) << "both C steps of both builds";
  ExpectNoListLeft();
}

}  // namespace
}  // namespace tolvex::testing

#endif
