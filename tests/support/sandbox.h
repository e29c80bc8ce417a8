// A fresh temporary directory for one black-box test: a copy of tolvexc in
// its own program directory (it writes tolvex.ini beside itself), fake tools
// in bin/, and runs of the program with a controlled environment.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tolvex::testing {

struct RunResult {
  // The exit status; on POSIX 128 + n for a program that signal n ended.
  int exit_code = -1;
  // POSIX: the status as waitpid gave it, for WIFSIGNALED and WTERMSIG.
  // Windows: the exit code.
  int wait_status = 0;
  std::string output;  // standard output and standard error, as received
  // POSIX, under StartOptions::subreaper: the processes it left behind,
  // handed to the harness when they lost their parent.
  int orphans = 0;
};

// How the program under test is started, beyond the defaults.
struct StartOptions {
  // POSIX: signals it inherits as ignored, as nohup leaves SIGHUP.
  std::vector<int> ignored_signals;
  // POSIX: a process group of its own (as a shell's job gets), which a test
  // can then signal whole.
  bool own_group = false;
  // POSIX: when above 0, the most descriptors it may open (ulimit -n).
  int open_files = 0;
  // POSIX: when 0 or more, the user id (and group id) it runs as, set in
  // the child before the program starts: a test run as root can so see
  // what an ordinary user sees.
  long user = -1;
  // POSIX: started from a harness process that is a subreaper
  // (PR_SET_CHILD_SUBREAPER), as a container's init or a CI runner is: what
  // the program leaves without reaping is handed to the harness, which
  // counts it (RunResult::orphans) once the program has been reaped.
  bool subreaper = false;
  // POSIX: its standard output and standard error are a pseudo-terminal
  // (with no line-end conversion) in place of the pipe; the output is
  // read from the terminal's other side.
  bool terminal = false;
  // Called with its process id once it runs, before its output is read.
  std::function<void(long pid)> started;
};

class Sandbox {
 public:
  Sandbox();   // creates the directory, prog/ with the tolvexc copy, bin/
  ~Sandbox();  // removes the whole directory
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // Absolute path of the sandbox directory, with a trailing separator.
  const std::string& dir() const { return dir_; }
  // dir() + relative, with "/" turned into the platform separator.
  std::string Path(const std::string& relative) const;
  std::string ProgramDir() const { return Path("prog/"); }
  std::string BinDir() const { return Path("bin"); }

  void Write(const std::string& relative, const std::string& bytes) const;  // makes parents
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  void MakeDir(const std::string& relative) const;
  // POSIX: makes the user (and group) id the owner of the whole sandbox, so
  // that a run as that user (StartOptions::user) may write in it.
  void GiveTo(long user) const;

  // Copies the fake tool built from tests/fakes/<fake>.cc to `relative`
  // (the executable extension is added on Windows), e.g. ("harbour", "hb/bin/harbour").
  void InstallFake(const std::string& fake, const std::string& relative) const;

  // Runs prog/tolvexc with `args`, the sandbox (or `cwd`, relative to it)
  // as current directory, and an environment without HB_PATH, HB_ROOT,
  // LIBPATH, LIB and INCLUDE, with PATH = bin/ unless `env` says otherwise.
  // It is started with the system's own calls (posix_spawn's kin fork and
  // exec, CreateProcess), not through the code under test, with no standard
  // input and one pipe for its standard output and standard error.
  RunResult Run(const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env = {},
                const std::string& cwd = "", const StartOptions& start = {}) const;

 private:
  std::string dir_;
};

}  // namespace tolvex::testing
