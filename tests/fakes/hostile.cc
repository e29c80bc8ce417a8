// A compiler or linker that behaves the way awkward real tools do. Like gcc
// it writes the file named by its "-o" argument; a compile ("-c") takes the
// last argument as its source, a link checks that its ".o" inputs exist.
// Before that it prints what FAKE_HOSTILE asks for:
//   cat FILE        the bytes of FILE on standard output, in small writes
//   split FILE      the lines of FILE, in turn on standard output and on
//                   standard error, each flushed at once
//   linger MS FILE  prints "tool done", writes its file and ends at once,
//                   leaving a child that holds the output open, waits MS
//                   milliseconds and then prints the bytes of FILE
//   killed          prints a line and is killed by a signal before it
//                   writes anything (not on Windows)
// What it cannot read or write it reports as gcc does, with "error:".
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

using Args = std::vector<std::string>;

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void Put(std::FILE* stream, const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// "linger 1000 late.txt" -> {"linger", "1000", "late.txt"}
Args Words(const std::string& text) {
  Args words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string Word(const Args& words, std::size_t index) {
  return index < words.size() ? words[index] : "";
}

void Cat(const std::string& bytes) {
  constexpr std::size_t kPiece = 4096;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) Put(stdout, bytes.substr(at, kPiece));
}

void Split(const std::string& bytes) {
  bool to_stdout = true;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find('\n', at);
    end = end == std::string::npos ? bytes.size() : end + 1;
    Put(to_stdout ? stdout : stderr, bytes.substr(at, end - at));
    to_stdout = !to_stdout;
    at = end;
  }
}

void Late(const std::string& ms, const std::string& file) {
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms.c_str())));
  Put(stdout, ReadFile(file));
}

// A copy of this program, run as "SELF --late MS FILE", that shares the
// standard output and standard error of this one.
void LeaveLingeringChild(const char* self, const std::string& ms, const std::string& file) {
#ifdef _WIN32
  std::string command = std::string("\"") + self + "\" --late " + ms + " \"" + file + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  SetHandleInformation(startup.hStdOutput, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  SetHandleInformation(startup.hStdError, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  PROCESS_INFORMATION info = {};
  if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &info)) {
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
#else
  if (::fork() == 0) {
    Late(ms, file);
    ::_exit(0);
  }
  (void)self;
#endif
}

std::string OutputOf(const Args& args) {
  for (const std::string& arg : args) {
    if (StartsWith(arg, "-o")) return arg.substr(2);
  }
  return "";
}

bool IsCompile(const Args& args) {
  for (const std::string& arg : args) {
    if (arg == "-c") return true;
  }
  return false;
}

bool Exists(const std::string& path) { return static_cast<bool>(std::ifstream(path)); }

// The inputs a real tool would refuse to go on without.
bool InputsExist(const Args& args) {
  bool ok = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool input = IsCompile(args) ? i + 1 == args.size() : EndsWith(arg, ".o");
    if (input && !StartsWith(arg, "-") && !Exists(arg)) {
      Put(stderr, "gcc: error: " + arg + ": No such file or directory\n");
      ok = false;
    }
  }
  return ok;
}

int WriteOutput(const Args& args) {
  const std::string out = OutputOf(args);
  if (out.empty()) return 0;
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file << "written by the hostile tool\n";
  if (file.flush()) return 0;
  Put(stderr, "gcc: fatal error: cannot open output file " + out + "\n");
  return 1;
}

// Prints what FAKE_HOSTILE asks for.
void Misbehave(const char* self, const Args& how) {
  const std::string mode = Word(how, 0);
  if (mode == "cat") Cat(ReadFile(Word(how, 1)));
  if (mode == "split") Split(ReadFile(Word(how, 1)));
  if (mode == "linger") {
    Put(stdout, "tool done\n");
    LeaveLingeringChild(self, Word(how, 1), Word(how, 2));
  }
#ifndef _WIN32
  if (mode == "killed") {
    Put(stdout, "about to be killed\n");
    std::raise(SIGKILL);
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
  const Args args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (Word(args, 0) == "--late") {
    Late(Word(args, 1), Word(args, 2));
    return 0;
  }
  const char* how = std::getenv("FAKE_HOSTILE");
  Misbehave(argc > 0 ? argv[0] : "", Words(how ? how : ""));
  if (!InputsExist(args)) return 1;
  return WriteOutput(args);
}
