// A sandbox laid out for builds: a Harbour installation, the Wendix GUI
// library and a compiler of one family in bin/, all fake tools that log
// their arguments, and a tolvex.ini naming them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/sandbox.h"

namespace tolvex::testing {

#ifdef _WIN32
inline const std::string kExeExt = ".exe";
inline const std::string kLineEnd = "\r\n";
inline const char kSep = '\\';
#else
inline const std::string kExeExt = "";
inline const std::string kLineEnd = "\n";
inline const char kSep = '/';
#endif

// What a family needs on disk: the files the tool check looks for, and the
// tools its templates run, either through "{path}\" or found on PATH.
struct Family {
  std::string id;
  std::string compiler_exe;
  std::string vm_lib;
  std::string gui_lib;
  std::vector<std::string> path_tools;
  std::vector<std::string> search_tools;
};

inline const Family kGcc{"gcc", "gcc", "libhbvm.a", "libwendix.a", {}, {"gcc", "ar", "pkg-config"}};
inline const Family kMingw{"mingw", "gcc.exe", "libhbvm.a", "libwendix.a",
                           {"gcc", "windres", "ar"}, {}};
inline const Family kBcc{"bcc", "bcc32.exe", "hbvm.lib", "wendix.lib",
                         {"bcc32.exe", "brc32", "tlib", "ilink32"}, {}};
inline const Family kMsvc{"msvc", "cl.exe", "hbvm.lib", "wendix.lib", {}, {"cl.exe", "rc", "lib", "link"}};

inline std::string Stem(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0
             ? name.substr(0, name.size() - 4)
             : name;
}

class BuildSandbox {
 public:
  explicit BuildSandbox(const Family& family, const std::string& extra_ini = "")
      : family_(family) {
    sb.InstallFake("tool", "hb/bin/harbour");
    sb.Write("hb/include/hbsetup.ch", "");
    sb.Write("gui/include/wendix.ch", "");
    sb.Write("gui/lib/" + family.gui_lib, "");
    sb.Write("hb/lib/" + family.vm_lib, "");
    for (const std::string& tool : family.path_tools) InstallPathTool(tool);
    for (const std::string& tool : family.search_tools) sb.InstallFake("tool", "bin/" + Exe(tool));
    if (!sb.Exists("bin/" + family.compiler_exe)) sb.Write("bin/" + family.compiler_exe, "");
    WriteIni(extra_ini);
    sb.Run({});  // lets tolvexc write back what it adds, so that later runs print no update
  }

  void WriteIni(const std::string& extra) {
    sb.Write("tolvex.ini", "[HARBOUR]\nharbour_path=" + sb.Path("hb") +
                               "\n[GUILIB]\nid=wendix\npath=" + sb.Path("gui") +
                               "\n[C_COMPILER]\nid=" + family_.id + "\nbin_path=" + sb.Path("bin") +
                               "\nharbour_lib_path=" + sb.Path("hb/lib") + "\n" + extra);
  }

  // A file whose name holds backslashes on Unix, as Windows paths that the
  // templates build on Unix do; the ordinary path on Windows.
  void WriteLiteral(const std::string& name, const std::string& bytes) const {
#ifdef _WIN32
    sb.Write(name, bytes);
#else
    std::ofstream(sb.dir() + name, std::ios::binary) << bytes;
#endif
  }
  bool ExistsLiteral(const std::string& name) const {
    return std::filesystem::exists(sb.dir() + name);
  }

  void WriteManifest() const { WriteLiteral("gui\\image\\WindowsXP.Manifest", "<manifest/>"); }

  RunResult Run(std::vector<std::string> args, std::map<std::string, std::string> env = {},
                const StartOptions& start = {}) const {
    env["FAKE_LOG"] = sb.Path("tools.log");
    return sb.Run(args, env, "", start);
  }

  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::string text = sb.Read("tools.log");
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }

  // "dir" + separator + "name": a path of the sandbox as tolvexc writes it.
  std::string S(const std::string& relative) const { return sb.Path(relative); }

  Sandbox sb;

 private:
  static std::string Exe(const std::string& name) {
#ifdef _WIN32
    return Stem(name);
#else
    return name;
#endif
  }

  // A tool that a template runs as "{path}\name".
  void InstallPathTool(const std::string& name) const {
#ifdef _WIN32
    sb.InstallFake("tool", "bin/" + Stem(name));
#else
    const std::string target = sb.dir() + "bin\\" + name;
    std::filesystem::copy_file(std::string(TOLVEX_FAKES_DIR) + "/tool", target);
    std::filesystem::permissions(target, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
#endif
  }

  Family family_;
};

// The command as the fake tool logs it: its own name, then the words.
inline std::string Logged(const std::string& tool, const std::string& command) {
  std::string line = tool;
  std::size_t pos = command.find(' ');
  while (pos != std::string::npos) {
    std::size_t start = command.find_first_not_of(' ', pos);
    if (start == std::string::npos) break;
    std::size_t end = command.find(' ', start);
    line += " " + command.substr(start, end == std::string::npos ? end : end - start);
    pos = end;
  }
  return line;
}

}  // namespace tolvex::testing
