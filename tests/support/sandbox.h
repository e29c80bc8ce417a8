// A fresh temporary directory for one black-box test: a copy of tolvexc in
// its own program directory (it writes tolvex.ini beside itself), fake tools
// in bin/, and runs of the program with a controlled environment.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tolvex::testing {

struct RunResult {
  int exit_code = -1;
  std::string output;  // standard output and standard error, as received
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

  // Copies the fake tool built from tests/fakes/<fake>.cc to `relative`
  // (the executable extension is added on Windows), e.g. ("harbour", "hb/bin/harbour").
  void InstallFake(const std::string& fake, const std::string& relative) const;

  // Runs prog/tolvexc with `args`, the sandbox (or `cwd`, relative to it)
  // as current directory, and an environment without HB_PATH, HB_ROOT,
  // LIBPATH, LIB and INCLUDE, with PATH = bin/ unless `env` says otherwise.
  RunResult Run(const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env = {},
                const std::string& cwd = "") const;

 private:
  std::string dir_;
};

}  // namespace tolvex::testing
