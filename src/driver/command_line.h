// The three passes of MAIN over its arguments: response files and the
// configuration name, the options, the file names.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/project.h"

namespace tolvex {

struct Context;
struct Settings;
class HGuilib;

// A run stops expanding response files after this many, so that a file
// that names itself cannot make the argument list grow without end.
constexpr int kMaxResponseFiles = 256;
// Nor may they make the argument list longer than this: a large file that
// names itself would otherwise be copied in that many times.
constexpr std::size_t kMaxArguments = 1 << 20;

// What the command line says. "None" is an empty optional.
struct CommandLine {
  std::vector<std::string> arguments;
  // For each argument, whether it came from TOLVEX_OPTIONS (the ones of a
  // response file from where the "@" argument came); shorter than
  // `arguments` when the rest came from the command line.
  std::vector<bool> from_environment;
  // The argument the pass is at came from TOLVEX_OPTIONS: a message that
  // stops the run says so.
  bool current_from_environment = false;
  std::string iniName = "tolvex.ini";
  // The files and the options that WdProject::New takes.
  ProjectOptions project;
  HGuilib* guilib = nullptr;
  bool clean = false;
  bool creatscr = false;
  bool compdb = false;
  bool mt = false;
  bool open = false;
  // -inc: make mode for the build, a project file's and its sub-projects'
  // included.
  bool inc = false;
  std::optional<std::string> srcPath;
  Keywords keywords;
};

// Cuts the joined text of a response file into arguments: at single
// spaces, quoted stretches kept whole, up to the first empty piece.
std::vector<std::string> SplitResponseText(std::string_view text);

// The words of TOLVEX_OPTIONS, which go before the command line's own
// arguments: cut at blanks, quotes grouping and removed, as a command.
std::vector<std::string> EnvironmentOptions();

bool FromEnvironment(const CommandLine& cl, std::size_t index);

// Each pass answers false when it stopped the run with a message.
// First pass: expands "@file" arguments and takes "-i" / "-ini=".
bool ExpandArguments(Context& ctx, CommandLine& cl);
// Second pass: applies every option.
bool ApplyOptions(Context& ctx, CommandLine& cl);
// Third pass: wildcards and extension inference into the file list.
bool CollectFiles(Context& ctx, CommandLine& cl);

// The title and the usage lines, each line preceded by the line end.
std::string UsageText(const Settings& settings);
// --help: the usage text, then the options and the variable that Tolvex
// adds, which the usage text does not list; ends with a line end.
std::string HelpText(const Settings& settings);
// --version: the program's name and version, and a line end.
std::string VersionText(const Settings& settings);

}  // namespace tolvex
