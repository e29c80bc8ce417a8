// A stand-in for every build tool (harbour, gcc, bcc32, cl, ar, tlib, lib,
// ilink32, link, windres, brc32, rc): it knows which one it is by its own
// file name, appends its arguments as one line to the file named by
// FAKE_LOG, prints FAKE_<TOOL>_SAY (and FAKE_<TOOL>_STDERR to standard
// error) and "NAME=value" for the variable that FAKE_ECHO_ENV names, and
// writes the file the real tool would write unless FAKE_<TOOL>_NOWRITE is
// set (a tool that names no output file, such as pkg-config, writes none);
// with FAKE_<TOOL>_OLD set, the file it writes gets a time an hour ago; it
// exits with FAKE_<TOOL>_EXIT (0 when unset), its file written all the same;
// with FAKE_<TOOL>_SIGNAL=<n> (POSIX) it is killed by signal n instead,
// once its file is written.
// An "@file" argument stands for the words of that file, as for GNU tools. The harbour stand-in writes a small valid C
// file, with a main() when the .prg source mentions "main".
// With FAKE_FAIL_ON set, a tool one of whose arguments ends with that text
// reports an error, writes nothing and exits 1. With FAKE_SHUFFLE set, a
// tool first sleeps 0 to 15 ms, a time taken from its arguments, so that
// tools that run at once end in a shuffled order. With FAKE_SLEEP_ON set,
// a tool one of whose arguments ends with that text writes half of its
// output, logs "sleeping <its pid> <its parent's pid>", sleeps
// FAKE_SLEEP_MS (or, with FAKE_SLEEP_UNTIL set, until the file it names
// exists) and then goes on; with FAKE_LEAVE_CHILD set as well (POSIX), it
// leaves that wait to a child that holds its standard output and logs
// "child <pid>", and ends at once.
#include <cctype>
#include <csignal>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "log_line.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
const char kExeExt[] = ".exe";
#else
const char kExeExt[] = "";
#endif

using Args = std::vector<std::string>;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::string BaseName(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The name without directory and extension.
std::string Stem(const std::string& path) {
  std::string base = BaseName(path);
  std::size_t dot = base.rfind('.');
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

std::string ToolName(const char* argv0) {
  std::string name = Lower(BaseName(argv0));
  return EndsWith(name, ".exe") ? name.substr(0, name.size() - 4) : name;
}

std::string Setting(const std::string& tool, const std::string& what) {
  std::string name = "FAKE_" + tool + "_" + what;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : '_';
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

// The words of a GNU response file: blanks and line ends separate them, a
// backslash makes the next character part of the word.
Args ResponseWords(const std::string& text) {
  Args words;
  std::string word;
  bool live = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      word.push_back(text[++i]);
      live = true;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (live) words.push_back(word);
      word.clear();
      live = false;
    } else {
      word.push_back(c);
      live = true;
    }
  }
  if (live) words.push_back(word);
  return words;
}

// "@file" arguments of the GNU tools replaced by the file's words.
Args WithResponseFiles(const Args& args) {
  Args expanded;
  for (const std::string& arg : args) {
    std::ifstream in(arg.size() > 1 && arg[0] == '@' ? arg.substr(1) : "", std::ios::binary);
    if (!in) {
      expanded.push_back(arg);
      continue;
    }
    std::ostringstream text;
    text << in.rdbuf();
    for (std::string& word : ResponseWords(text.str())) expanded.push_back(std::move(word));
  }
  return expanded;
}

void Log(const std::string& tool, const Args& args) {
  std::string line = tool;
  for (const std::string& arg : args) line += ' ' + arg;
  AppendLogLine(std::getenv("FAKE_LOG"), line + '\n');
}

// The value of the first argument that begins with one of the prefixes.
std::string OptionValue(const Args& args, std::initializer_list<const char*> prefixes) {
  for (const std::string& arg : args) {
    for (const char* prefix : prefixes) {
      if (StartsWith(arg, prefix)) return arg.substr(std::string(prefix).size());
    }
  }
  return "";
}

std::vector<std::string> Positional(const Args& args) {
  std::vector<std::string> words;
  for (const std::string& arg : args) {
    if (!arg.empty() && arg[0] != '-' && arg[0] != '/' && arg[0] != '+') words.push_back(arg);
  }
  return words;
}

std::string First(const std::vector<std::string>& words, std::size_t index = 0) {
  return index < words.size() ? words[index] : "";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

std::string HarbourOutput(const Args& args, std::string& text) {
  std::string source;
  for (const std::string& arg : args) {
    if (EndsWith(Lower(arg), ".prg")) source = arg;
  }
  if (source.empty()) return "";
  const std::string name = Stem(source);
  text = "#include <stdio.h>\nvoid HB_FUN_" + name + "(void) { puts(\"" + name + "\"); }\n";
  if (Lower(ReadFile(source)).find("main") != std::string::npos) {
    text += "int main(void) { HB_FUN_" + name + "(); return 0; }\n";
  }
  return OptionValue(args, {"-o"}) + name + ".c";
}

// The file a linker, librarian or compiler is asked to write.
std::string OutputOf(const std::string& tool, const Args& args) {
  const std::vector<std::string> words = Positional(args);
  if (tool == "ar") return First(words, 1);  // "rc" comes first
  if (tool == "tlib") return First(words);
  if (tool == "windres") return First(words, 1);
  if (tool == "lib") return OptionValue(args, {"/out:"});
  if (tool == "rc") {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] == "-fo") return args[i + 1];
    }
    return "";
  }
  if (tool == "brc32") {
    std::string out = OptionValue(args, {"-fo"});
    return out.empty() || out.find('.') != std::string::npos ? out : out + ".res";
  }
  if (tool == "ilink32") {
    for (const std::string& arg : args) {
      if (EndsWith(arg, ",,") && arg.size() > 2) return arg.substr(0, arg.size() - 2);
    }
    return "";
  }
  if (tool == "link") {
    for (const std::string& arg : args) {
      if (EndsWith(Lower(arg), ".obj")) return arg.substr(0, arg.size() - 4) + kExeExt;
    }
    return "";
  }
  return OptionValue(args, {"-o", "/Fo"});
}

bool AnyArgumentEndsWith(const Args& args, const char* setting) {
  const char* tail = std::getenv(setting);
  if (!tail || !*tail) return false;
  for (const std::string& arg : args) {
    if (EndsWith(arg, tail)) return true;
  }
  return false;
}

void SleepMs(long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A tool caught in the middle of its work: the file is there, unfinished.
void SleepHalfDone(const std::string& tool, const Args& args) {
  std::string text;
  const std::string out = tool == "harbour" ? HarbourOutput(args, text) : OutputOf(tool, args);
  if (!out.empty()) WriteFile(out, "half written");
#ifdef _WIN32
  const long pid = _getpid(), parent = 0;
#else
  const long pid = ::getpid(), parent = ::getppid();
#endif
  AppendLogLine(std::getenv("FAKE_LOG"),
                "sleeping " + std::to_string(pid) + " " + std::to_string(parent) + "\n");
#ifndef _WIN32
  if (std::getenv("FAKE_LEAVE_CHILD")) {
    const pid_t child = ::fork();
    if (child != 0) std::exit(0);
    AppendLogLine(std::getenv("FAKE_LOG"), "child " + std::to_string(::getpid()) + "\n");
  }
#endif
  if (const char* until = std::getenv("FAKE_SLEEP_UNTIL")) {
    while (!std::filesystem::exists(until)) SleepMs(10);
    return;
  }
  const char* ms = std::getenv("FAKE_SLEEP_MS");
  std::this_thread::sleep_for(std::chrono::milliseconds(ms ? std::atol(ms) : 0));
}

void Shuffle(const Args& args) {
  if (!std::getenv("FAKE_SHUFFLE")) return;
  unsigned long hash = 5381;
  for (const std::string& arg : args) {
    for (char c : arg) hash = hash * 33 + static_cast<unsigned char>(c);
  }
  SleepMs(static_cast<long>(hash % 16));
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Bytes as written: no "\n" to "\r\n" conversion.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  const std::string tool = ToolName(argc > 0 ? argv[0] : "tool");
  const Args args = WithResponseFiles(Args(argv + (argc > 0 ? 1 : 0), argv + argc));
  Log(tool, args);
  Shuffle(args);
  if (AnyArgumentEndsWith(args, "FAKE_SLEEP_ON")) SleepHalfDone(tool, args);
  if (AnyArgumentEndsWith(args, "FAKE_FAIL_ON")) {
    std::cout << tool << ": Error: cannot compile " << std::getenv("FAKE_FAIL_ON") << "\n";
    return 1;
  }
  std::cout << Setting(tool, "SAY") << std::flush;
  std::cerr << Setting(tool, "STDERR") << std::flush;
  if (const char* name = std::getenv("FAKE_ECHO_ENV")) {
    const char* value = std::getenv(name);
    std::cout << name << "=" << (value ? value : "") << "\n" << std::flush;
  }
  if (!Setting(tool, "NOWRITE").empty()) return 0;
  std::string text = "written by " + tool + "\n";
  const std::string out = tool == "harbour" ? HarbourOutput(args, text) : OutputOf(tool, args);
  if (out.empty()) return 0;
  if (!WriteFile(out, text)) {
    std::cerr << tool << ": cannot write " << out << "\n";
    return 1;
  }
  if (!Setting(tool, "OLD").empty()) {
    std::filesystem::last_write_time(
        out, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  }
#ifndef _WIN32
  if (const int signal_number = std::atoi(Setting(tool, "SIGNAL").c_str())) {
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
  }
#endif
  return std::atoi(Setting(tool, "EXIT").c_str());
}
