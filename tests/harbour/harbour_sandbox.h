// A sandbox for builds with the real Harbour: its prefix comes from
// TOLVEX_HARBOUR (the Linux build) or TOLVEX_HARBOUR_WIN (the Windows build,
// run under Wine), and a case is skipped when the variable is not set. On
// Linux the compiler is the system's gcc; on Windows it is MinGW through the
// stand-ins of mingw_standin.cc. Every program built is run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "os/os.h"
#include "support/sandbox.h"

namespace tolvex::testing {

#ifdef _WIN32
inline const char kHarbourVariable[] = "TOLVEX_HARBOUR_WIN";
inline const char kExe[] = ".exe";
inline const char kEol[] = "\r\n";
inline const char kCompilerId[] = "mingw";
inline const char kPathSep[] = "\\";
#else
inline const char kHarbourVariable[] = "TOLVEX_HARBOUR";
inline const char kExe[] = "";
inline const char kEol[] = "\n";
inline const char kCompilerId[] = "gcc";
inline const char kPathSep[] = "/";
#endif

// The system's gcc and ar on Linux; nothing else of the machine's PATH.
inline const char kSystemPath[] = "/usr/bin:/bin";

// What `?` prints for these lines: a line end before each.
inline std::string Printed(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += kEol + line;
  return text;
}

inline bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// How many times `what` occurs in `text`.
inline std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

inline std::string Succeeded(const std::string& out) {
  return "=== " + out + " created successfully! ===" + kEol;
}

// A Linux path of the Harbour prefix as the Windows side names it (Wine
// maps Z: to the root).
inline std::string WindowsPath(const std::string& path) {
#ifdef _WIN32
  if (path.empty() || path[0] != '/') return path;
  std::string result = "Z:" + path;
  for (char& c : result) {
    if (c == '/') c = '\\';
  }
  return result;
#else
  return path;
#endif
}

class RealHarbour : public ::testing::Test {
 protected:
  void SetUp() override {
    harbour_ = WindowsPath(os::GetEnv(kHarbourVariable));
    if (harbour_.empty()) GTEST_SKIP() << kHarbourVariable << " names no Harbour prefix";
#ifdef _WIN32
    for (const char* tool : {"gcc", "ar", "windres"}) {
      std::filesystem::copy_file(TOLVEX_MINGW_STANDIN, box.Path("bin/" + std::string(tool) + ".exe"));
    }
    std::filesystem::copy_file(TOLVEX_MINGW_HELPER, box.Path("bin/mingw_helper.sh"));
#endif
  }

  // tolvex.ini in the sandbox, naming the Harbour and the compiler; the
  // rest is what a first run finds by itself.
  void WriteIni(const std::string& extra = "") const {
    box.Write("tolvex.ini", "[HARBOUR]\nharbour_path=" + harbour_ + "\n[C_COMPILER]\nid=" +
                                kCompilerId + "\nbin_path=" + CompilerDir() +
                                "\ndef_cflags=-c -Wall\n" + extra);
  }

  std::string CompilerDir() const {
#ifdef _WIN32
    return box.BinDir();
#else
    return "/usr/bin";
#endif
  }

  // Runs tolvexc in the sandbox (or its subdirectory `cwd`).
  RunResult Build(const std::vector<std::string>& args, const std::string& cwd = "",
                  std::map<std::string, std::string> env = {},
                  const StartOptions& start = {}) const {
#ifndef _WIN32
    if (!env.count("PATH")) env["PATH"] = kSystemPath;
    env["LC_ALL"] = "C";  // the tools' messages in plain ASCII
#endif
    return box.Run(args, env, cwd, start);
  }

  // Runs a program built in the sandbox; its output, and its exit status 0.
  // `dll_dir` goes in front of PATH, where Windows looks for DLLs.
  std::string RunProgram(const std::string& relative, const std::string& dll_dir = "") const {
    std::string output;
    int code = -1;
    const std::string saved_path = os::GetEnv("PATH");
    if (!dll_dir.empty()) os::SetEnv("PATH", dll_dir + ";" + saved_path);
    EXPECT_EQ(os::RunCommand(box.Path(relative) + kExe,
                             [&](std::string_view chunk) { output.append(chunk); }, &code),
              os::kRunStarted);
    if (!dll_dir.empty()) os::SetEnv("PATH", saved_path);
    EXPECT_EQ(code, 0) << output;
    return output;
  }

#ifndef _WIN32
  // Runs the build script _wdprj.sh with sh in the sandbox's subdirectory
  // `dir`, with only the system's tools on PATH; its output, and its exit
  // status 0.
  std::string RunScript(const std::string& dir) const {
    std::string output;
    int code = -1;
    const std::filesystem::path saved = std::filesystem::current_path();
    const std::string saved_path = os::GetEnv("PATH");
    os::SetEnv("PATH", kSystemPath);
    std::filesystem::current_path(box.Path(dir));
    EXPECT_EQ(os::RunCommand("/bin/sh _wdprj.sh",
                             [&](std::string_view chunk) { output.append(chunk); }, &code),
              os::kRunStarted);
    std::filesystem::current_path(saved);
    os::SetEnv("PATH", saved_path);
    EXPECT_EQ(code, 0) << output;
    return output;
  }
#endif

  // Every regular file below the sandbox, without tolvexc's and the tools'.
  std::set<std::string> Files() const {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(box.dir())) {
      if (!entry.is_regular_file()) continue;
      std::string name = std::filesystem::relative(entry.path(), box.dir()).generic_string();
      if (name.rfind("prog/", 0) == 0 || name.rfind("bin/", 0) == 0) continue;
      files.insert(name);
    }
    return files;
  }

  const std::string& harbour() const { return harbour_; }

  Sandbox box;

 private:
  std::string harbour_;
};

// A .prg main program that uses the CGI terminal, whose output is the plain
// text written: with -gtcgi (or gtlib=gtcgi) this is what a program must say.
inline std::string CgiProgram(const std::string& body) {
  return "REQUEST HB_GT_CGI_DEFAULT\n\nPROCEDURE Main()\n" + body + "RETURN\n";
}

}  // namespace tolvex::testing
