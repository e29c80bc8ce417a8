// A Windows-hosted MinGW tool for the tests under Wine: installed as gcc.exe,
// ar.exe or windres.exe, it hands its work to Debian's x86_64-w64-mingw32-<name>
// cross tool through mingw_helper.sh, which stands beside it.
//
// Wine starts a Linux program from CreateProcess, but gives no handle to wait
// for, drops its exit code and does not connect its output to our pipe. So the
// helper talks through files in a request directory: this program writes the
// Linux working directory, the tool and its arguments (Windows paths turned
// into Linux ones, also inside @files), the helper runs the tool with its
// output in "output" and then writes "status"; this program waits for
// "status", prints the output and exits with the tool's code.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <io.h>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kStandInFailed = 99;
constexpr auto kLongestWait = std::chrono::minutes(5);

using UnixNameFunction = char*(CDECL*)(const wchar_t*);

// Wine's own mapping of a Windows path to the Linux file it names.
std::string UnixPath(const std::string& windows_path) {
  static const auto unix_name = reinterpret_cast<UnixNameFunction>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (unix_name == nullptr) return windows_path;
  std::wstring wide(windows_path.begin(), windows_path.end());
  char* converted = unix_name(wide.c_str());
  if (converted == nullptr) return windows_path;
  std::string result = converted;
  HeapFree(GetProcessHeap(), 0, converted);
  return result;
}

bool IsDriveAt(const std::string& word, std::size_t at) {
  return at + 2 < word.size() && std::isalpha(static_cast<unsigned char>(word[at])) &&
         word[at + 1] == ':' && (word[at + 2] == '\\' || word[at + 2] == '/');
}

// "-IC:\x\include" -> "-I/home/.../x/include"; "obj\gcc\a.o" -> "obj/gcc/a.o".
// A path is taken to run to the end of the word, as in every option gcc,
// ar and windres get from Tolvex.
std::string ToUnix(const std::string& word) {
  for (std::size_t at = 0; at < word.size(); ++at) {
    if (IsDriveAt(word, at)) return word.substr(0, at) + UnixPath(word.substr(at));
  }
  std::string result = word;
  for (char& c : result) {
    if (c == '\\') c = '/';
  }
  return result;
}

// Words of an @file, split at white space as gcc does (no quotes in ours).
std::vector<std::string> ReadWords(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string ConvertArgument(const std::string& arg, const fs::path& request, int& files) {
  if (arg.size() < 2 || arg[0] != '@') return ToUnix(arg);
  const fs::path copy = request / ("args" + std::to_string(++files) + ".rsp");
  std::ofstream out(copy, std::ios::binary);
  for (const std::string& word : ReadWords(arg.substr(1))) out << ToUnix(word) << '\n';
  return "@" + UnixPath(copy.string());
}

std::string ToolName() {
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  return fs::path(module).stem().string();
}

fs::path OwnDirectory() {
  char module[MAX_PATH];
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  return fs::path(module).parent_path();
}

fs::path NewRequestDirectory() {
  const fs::path base = OwnDirectory() / "requests";
  fs::create_directories(base);
  for (unsigned n = 0;; ++n) {
    fs::path dir = base / (std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n));
    if (fs::create_directory(dir)) return dir;
  }
}

// NUL-separated: working directory, tool, arguments.
void WriteRequest(const fs::path& request, int argc, char** argv) {
  std::ofstream out(request / "args", std::ios::binary);
  out << UnixPath(fs::current_path().string()) << '\0' << ToolName() << '\0';
  int files = 0;
  for (int i = 1; i < argc; ++i) out << ConvertArgument(argv[i], request, files) << '\0';
}

bool StartHelper(const fs::path& request) {
  const std::string helper = UnixPath((OwnDirectory() / "mingw_helper.sh").string());
  std::string command = "Z:\\bin\\bash \"" + helper + "\" \"" + UnixPath(request.string()) + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  if (process.hProcess) CloseHandle(process.hProcess);
  if (process.hThread) CloseHandle(process.hThread);
  return true;
}

bool WaitForStatus(const fs::path& status) {
  const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
  while (!fs::exists(status)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  const fs::path request = NewRequestDirectory();
  WriteRequest(request, argc, argv);
  if (!StartHelper(request)) {
    std::fprintf(stderr, "stand-in: cannot start mingw_helper.sh\n");
    return kStandInFailed;
  }
  if (!WaitForStatus(request / "status")) {
    std::fprintf(stderr, "stand-in: no answer from mingw_helper.sh in %s\n",
                 request.string().c_str());
    return kStandInFailed;
  }
  std::cout << ReadAll(request / "output") << std::flush;
  int code = kStandInFailed;
  std::istringstream(ReadAll(request / "status")) >> code;
  std::error_code ignored;
  fs::remove_all(request, ignored);
  return code;
}
