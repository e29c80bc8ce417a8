/*
 * Builds a throwaway directory tree for a black-box test, puts the program and fake tools into it,
 * and runs the program there. The constructor settles dir_, an absolute path that ends in a
 * separator, and the other members build their paths on it. A test writes its files and installs
 * its fakes first and then calls Run, which turns the caller's variables into a list of changes
 * and leaves the process work to RunProgram. The destructor removes the tree.
 */
#include "support/sandbox.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

#include "support/program_run.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#ifndef TOLVEXC_PATH
#define TOLVEXC_PATH ""
#endif
#ifndef TOLVEX_FAKES_DIR
#define TOLVEX_FAKES_DIR ""
#endif

namespace fs = std::filesystem;

namespace tolvex::testing {

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
constexpr const char* kExeExt = ".exe";
#else
constexpr char kSeparator = '/';
constexpr const char* kExeExt = "";
#endif

// Variables a run must not inherit from the machine.
const char* const kClearedVariables[] = {"HB_PATH", "HB_ROOT", "LIBPATH", "LIB", "INCLUDE",
                                         "TOLVEX_OPTIONS"};

// The clock is mixed into the seed so that two test processes started together get different names
// even where random_device repeats its values.
std::string UniqueName() {
  std::random_device device;
  std::mt19937_64 generator(device() ^
                            static_cast<unsigned long long>(
                                std::chrono::steady_clock::now().time_since_epoch().count()));
  std::ostringstream name;
  name << "tolvex-test-" << std::hex << generator();
  return name.str();
}

std::string WithPlatformSeparators(std::string text) {
  for (char& c : text) {
    if (c == '/' || c == '\\') c = kSeparator;
  }
  return text;
}

}  // namespace

Sandbox::Sandbox() {
  fs::path dir = fs::temp_directory_path() / UniqueName();
  fs::create_directories(dir / "prog");
  fs::create_directories(dir / "bin");
  // canonical needs a path that exists, so the directories are made first. It resolves links in
  // the temporary path, so that dir_ can match the current directory a program reports.
  dir_ = fs::canonical(dir).string();
  // Path appends to dir_ without adding a separator, so this must come before the first call of
  // Path below.
  if (dir_.back() != kSeparator) dir_ += kSeparator;
  fs::copy_file(TOLVEXC_PATH, Path("prog/tolvexc") + kExeExt, fs::copy_options::overwrite_existing);
}

Sandbox::~Sandbox() {
  // A destructor must not throw, hence the error_code overloads. A test may have taken away the
  // rights on the sandbox directory, and without them remove_all could not list or empty it.
  std::error_code ignored;
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(dir_, ignored);
}

std::string Sandbox::Path(const std::string& relative) const {
  return dir_ + WithPlatformSeparators(relative);
}

void Sandbox::Write(const std::string& relative, const std::string& bytes) const {
  fs::path path = Path(relative);
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // A stream that failed to open stays failed through the write, so this check covers opening as
  // well.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string Sandbox::Read(const std::string& relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  std::ostringstream text;
  // A file that cannot be opened gives an empty string, the same as an empty file; Exists tells
  // the two apart.
  text << in.rdbuf();
  return text.str();
}

bool Sandbox::Exists(const std::string& relative) const { return fs::exists(Path(relative)); }

void Sandbox::MakeDir(const std::string& relative) const { fs::create_directories(Path(relative)); }

void Sandbox::GiveTo(long user) const {
#ifdef _WIN32
  (void)user;
#else
  const auto id = static_cast<uid_t>(user);
  // The iterator below does not yield its own root, so the root is changed here. lchown changes a
  // symbolic link itself and leaves its target alone.
  if (::lchown(dir_.c_str(), id, static_cast<gid_t>(id)) != 0) throw std::runtime_error("chown");
  for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
    if (::lchown(entry.path().c_str(), id, static_cast<gid_t>(id)) != 0) {
      throw std::runtime_error("cannot chown " + entry.path().string());
    }
  }
#endif
}

void Sandbox::InstallFake(const std::string& fake, const std::string& relative) const {
  fs::path target = Path(relative) + kExeExt;
  if (target.has_parent_path()) fs::create_directories(target.parent_path());
  fs::path source = fs::path(TOLVEX_FAKES_DIR) / (fake + kExeExt);
  fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  fs::permissions(target, fs::perms::owner_all, fs::perm_options::add);
}

RunResult Sandbox::Run(const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, const std::string& cwd,
                       const StartOptions& start) const {
  EnvironmentChanges changes;
  for (const char* name : kClearedVariables) changes.emplace_back(name, std::nullopt);
  // With bin/ as the whole PATH, a tool installed on the machine cannot stand in for a fake the
  // test left out.
  if (!env.count("PATH")) changes.emplace_back("PATH", BinDir());
  // The caller's entries go last, so a value given for HB_PATH stands after the entry that unsets
  // it.
  for (const auto& [name, value] : env) changes.emplace_back(name, value);
  return RunProgram(ProgramDir() + "tolvexc" + kExeExt, args, changes,
                    cwd.empty() ? dir_ : Path(cwd), start);
}

}  // namespace tolvex::testing
