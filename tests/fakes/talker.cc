// A program for the command runner's tests. Its first argument says what it
// does:
//   args ...          prints every further argument as "[arg]" on a line
//   out TEXT          writes TEXT to standard output
//   err TEXT          writes TEXT to standard error
//   mix               writes to both streams in turn, flushing each time
//   big N             writes N bytes (a repeating alphabet) to standard output
//   env NAME          prints the value of the variable NAME
//   cwd               prints the current directory
//   stdin             prints "eof" when standard input ends at once
//   exit N            ends with status N
//   linger MS TEXT    starts a copy of itself that waits MS milliseconds and
//                     then writes TEXT, and ends at once itself
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

void StartLingering(const char* self, const std::string& ms, const std::string& text) {
#ifdef _WIN32
  std::string command = std::string("\"") + self + "\" late " + ms + " " + text;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  SetHandleInformation(startup.hStdOutput, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  PROCESS_INFORMATION info = {};
  if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &info)) {
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
#else
  if (::fork() == 0) {
    ::execl(self, self, "late", ms.c_str(), text.c_str(), static_cast<char*>(nullptr));
    ::_exit(1);
  }
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Bytes as written: no "\n" to "\r\n" conversion.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  const std::string mode = argc > 1 ? argv[1] : "";
  const std::string arg = argc > 2 ? argv[2] : "";
  if (mode == "args") {
    for (int i = 2; i < argc; ++i) std::cout << "[" << argv[i] << "]\n";
  } else if (mode == "out") {
    std::cout << arg;
  } else if (mode == "err") {
    std::cerr << arg;
  } else if (mode == "mix") {
    for (int i = 0; i < 3; ++i) {
      std::cout << "out" << i << "\n" << std::flush;
      std::cerr << "err" << i << "\n" << std::flush;
    }
  } else if (mode == "big") {
    const long size = std::atol(arg.c_str());
    std::string text;
    for (long i = 0; i < size; ++i) text.push_back(static_cast<char>('a' + i % 26));
    std::cout << text;
  } else if (mode == "env") {
    const char* value = std::getenv(arg.c_str());
    std::cout << (value ? value : "(unset)");
  } else if (mode == "cwd") {
    std::cout << std::filesystem::current_path().string();
  } else if (mode == "stdin") {
    if (std::getchar() == EOF) std::cout << "eof";
  } else if (mode == "exit") {
    return std::atoi(arg.c_str());
  } else if (mode == "linger") {
    StartLingering(argv[0], arg, argc > 3 ? argv[3] : "");
    std::cout << "parent done\n";
  } else if (mode == "late") {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(arg.c_str())));
    std::cout << (argc > 3 ? argv[3] : "") << std::flush;
  }
  return 0;
}
