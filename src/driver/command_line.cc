#include "driver/command_line.h"

#include <algorithm>

#include "config/context.h"
#include "os/command_words.h"
#include "os/os.h"
#include "process/messages.h"
#include "toolchain/compiler.h"
#include "toolchain/guilib.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

namespace {

const char kWrongOption[] = "Wrong command line option";

// The message that stops the run; its title says so when the argument
// came from TOLVEX_OPTIONS, which the user may not have in mind.
bool Stop(Context& ctx, const CommandLine& cl, std::string_view text, std::string_view title) {
  if (cl.current_from_environment) {
    MSGSTOP(ctx, text, std::string(title) + " (from TOLVEX_OPTIONS)");
  } else {
    MSGSTOP(ctx, text, title);
  }
  return false;
}

// --- First pass ------------------------------------------------------------

// "-i<name>" or "-ini=<name>"; any other "-i" text with "=" is an error.
bool TakeIniName(Context& ctx, CommandLine& cl, const std::string& arg) {
  if (arg.find('=') == std::string::npos) {
    cl.iniName = arg.substr(2);
    return true;
  }
  if (!StartsWith(arg, "-ini=")) return Stop(ctx, cl, arg.substr(1), kWrongOption);
  cl.iniName = arg.substr(5);
  return true;
}

// Replaces the "@" argument at `at` by nothing and appends the file's pieces.
bool ExpandResponseFile(Context& ctx, CommandLine& cl, std::size_t at) {
  const std::string name = cl.arguments[at].substr(1);
  bool too_large = false;
  std::optional<std::string> text = ADDFROMFILE(name, true, &too_large);
  if (too_large) return Stop(ctx, cl, name, kTooLargeTitle);
  if (!text) return Stop(ctx, cl, name, "File doesn't exist");
  std::vector<std::string> pieces = SplitResponseText(*text);
  if (cl.arguments.size() - 1 + pieces.size() > kMaxArguments) {
    return Stop(ctx, cl, name, "Too many arguments");
  }
  cl.arguments.erase(cl.arguments.begin() + static_cast<std::ptrdiff_t>(at));
  // The pieces come from where the "@" argument came from.
  if (at < cl.from_environment.size()) {
    cl.from_environment.erase(cl.from_environment.begin() + static_cast<std::ptrdiff_t>(at));
    cl.from_environment.resize(cl.arguments.size(), false);
    cl.from_environment.insert(cl.from_environment.end(), pieces.size(),
                               cl.current_from_environment);
  }
  for (std::string& piece : pieces) cl.arguments.push_back(std::move(piece));
  return true;
}

// --- Second pass -------------------------------------------------------------

// An option that carries a value: a short form (which takes no text that
// holds "=", unless `short_takes_equals`) and a long form ending in "=".
struct ValueOption {
  std::string_view short_form;
  std::string_view long_form;  // "" when there is none
  bool short_takes_equals;
  // Where the value goes: a project option, or the source path; neither for
  // "-i", which the first pass took.
  std::optional<std::string> ProjectOptions::*field;
  bool source_path = false;
};

// In the order in which the rows are tried.
const ValueOption kValueOptions[] = {
    {"pf", "prgflags=", false, &ProjectOptions::prgFlags},
    {"cf", "cflags=", false, &ProjectOptions::cFlags},
    {"L", "", true, &ProjectOptions::libsPath},
    {"l", "libs=", false, &ProjectOptions::libs},
    {"sp", "srcpath=", false, nullptr, /*source_path=*/true},
    {"ob", "objpath=", false, &ProjectOptions::objPath},
    {"o", "out=", false, &ProjectOptions::outName},
    {"i", "ini=", false, nullptr},
};

// The raw value when `text` is written in one of the option's forms.
std::optional<std::string_view> ValueIn(std::string_view text, const ValueOption& option) {
  const bool has_equals = text.find('=') != std::string_view::npos;
  if (StartsWith(text, option.short_form) && (option.short_takes_equals || !has_equals)) {
    return text.substr(option.short_form.size());
  }
  if (!option.long_form.empty() && StartsWith(text, option.long_form)) {
    return text.substr(option.long_form.size());
  }
  return std::nullopt;
}

// Rows of a value option; false when none of them takes the text.
bool ApplyValueOption(Context& ctx, CommandLine& cl, std::string_view text) {
  for (const ValueOption& option : kValueOptions) {
    std::optional<std::string_view> raw = ValueIn(text, option);
    if (!raw) continue;
    if (option.field != nullptr) cl.project.*option.field = DROPQUOTES(*raw);
    if (option.source_path) cl.srcPath = PS(DROPQUOTES(*raw), ctx.platform());
    return true;
  }
  return false;
}

// Rows that are one exact word; false when the text is none of them.
bool ApplyFlagOption(Context& ctx, CommandLine& cl, std::string_view text) {
  if (text == "Open") {
    cl.open = true;
  } else if (text == "lib") {
    cl.project.lib = true;
  } else if (text == "q") {
    ctx.settings.lQuiet = true;
  } else if (text == "clean") {
    cl.clean = true;
  } else if (StartsWith(text, "gt")) {
    cl.project.gtLib = std::string(text);
  } else if (text == "mt") {
    cl.mt = true;
  } else if (text == "inc") {
    cl.inc = true;
    cl.project.make = true;
  } else if (text == "compdb") {
    cl.compdb = true;
  } else if (text == "explain") {
    ctx.settings.lExplain = true;
  } else {
    return false;
  }
  return true;
}

void ChooseGuilib(Context& ctx, CommandLine& cl, std::string_view value) {
  if (IsEmpty(value) || value == "\"\"") {
    cl.project.noGui = true;
  } else if (HGuilib* lib = ctx.guilibs.FindById(std::string(value))) {
    cl.guilib = lib;
  }
}

// "-{word}": the text up to the first "}", or all of it without one.
std::string Keyword(std::string_view text) {
  std::string_view inner = text.substr(1);
  return std::string(inner.substr(0, inner.find('}')));
}

// Rows tried after the value options.
bool ApplyLateOption(Context& ctx, CommandLine& cl, std::string_view text) {
  if (StartsWith(text, "comp=")) {
    if (HCompiler* comp = ctx.compilers.FindById(std::string(text.substr(5)))) {
      cl.project.compiler = comp;
    }
  } else if (StartsWith(text, "gui=")) {
    ChooseGuilib(ctx, cl, text.substr(4));
  } else if (StartsWith(text, "{")) {
    cl.keywords.push_back(Keyword(text));
  } else if (text == "creatscr") {
    cl.creatscr = true;
  } else if (StartsWith(text, "launcher=")) {
    ctx.settings.cLauncher = DROPQUOTES(text.substr(9));
  } else {
    return false;
  }
  return true;
}

constexpr int kMaxJobs = 256;

// "-jobs" (one tool per core) or "-jobs=<n>", n from 1 to kMaxJobs; false
// for any other text, a bad count included.
bool ApplyJobsOption(Context& ctx, std::string_view text) {
  if (text == "jobs") {
    ctx.settings.nJobs = std::clamp(os::ProcessorCount(), 1, kMaxJobs);
    return true;
  }
  if (!StartsWith(text, "jobs=")) return false;
  std::string_view digits = text.substr(5);
  if (digits.empty() || digits.size() > 3) return false;
  int jobs = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    jobs = jobs * 10 + (c - '0');
  }
  if (jobs < 1 || jobs > kMaxJobs) return false;
  ctx.settings.nJobs = jobs;
  return true;
}

bool ApplyOption(Context& ctx, CommandLine& cl, std::string_view text) {
  if (text == "bcc" || text == "mingw" || text == "msvc") {
    cl.project.compiler = ctx.compilers.FindById(std::string(text));
    if (cl.project.compiler == nullptr) {
      return Stop(ctx, cl, std::string(text) + " compiler is missing in tolvex.ini",
                  kWrongOption);
    }
    return true;
  }
  if (ApplyFlagOption(ctx, cl, text) || ApplyValueOption(ctx, cl, text) ||
      ApplyLateOption(ctx, cl, text) || ApplyJobsOption(ctx, text)) {
    return true;
  }
  return Stop(ctx, cl, text, kWrongOption);
}

// --- Third pass --------------------------------------------------------------

// `name` below the source path, when one was given.
std::string InSourcePath(const CommandLine& cl, const std::string& name, char sep) {
  return cl.srcPath ? *cl.srcPath + sep + name : name;
}

// The mask's directory may be written with either separator.
void AddWildcard(CommandLine& cl, const std::string& name, const Platform& platform) {
  const char sep = platform.cSep;
  const std::string mask = PS(InSourcePath(cl, name, sep), platform);
  for (const std::string& listed : os::ListDirectory(mask)) {
    std::string name = InSourcePath(cl, listed, sep);
    // A name that begins with "-" would reach the tools as an option.
    if (StartsWith(name, "-")) name.insert(0, std::string(".") + sep);
    cl.project.files.push_back({std::move(name), std::nullopt});
  }
}

// A name without extension is a project file or a Harbour source, in this
// order of preference; false when it is neither.
bool AddNamedFile(Context& ctx, CommandLine& cl, std::string name) {
  const char sep = ctx.platform().cSep;
  if (FileDirectory(name).empty()) name = InSourcePath(cl, name, sep);
  if (!HasExtension(name)) {
    if (os::FileExists(name + ".wdprj")) {
      name += ".wdprj";
    } else if (os::FileExists(name + ".prg")) {
      name += ".prg";
    } else {
      return Stop(ctx, cl, name, kWrongOption);
    }
  }
  cl.project.files.push_back({std::move(name), std::nullopt});
  return true;
}

}  // namespace

bool FromEnvironment(const CommandLine& cl, std::size_t index) {
  return index < cl.from_environment.size() && cl.from_environment[index];
}

std::vector<std::string> SplitResponseText(std::string_view text) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') {
      pieces.emplace_back();
    } else if (c == '"' || c == '\'') {
      std::size_t close = text.find(c, i + 1);
      std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
      pieces.back().append(text.substr(i, end - i));
      i = end - 1;
    } else {
      pieces.back().push_back(c);
    }
  }
  std::size_t count = 0;
  while (count < pieces.size() && !IsEmpty(pieces[count])) ++count;
  pieces.resize(count);
  return pieces;
}

std::vector<std::string> EnvironmentOptions() {
  std::vector<std::string> words;
  for (const CommandWord& word : ParseCommandWords(os::GetEnv("TOLVEX_OPTIONS"))) {
    std::string text;
    // Nothing is run for a back-quoted part: it stays as written.
    for (const WordPiece& piece : word.pieces) {
      text += piece.kind == WordPiece::kText ? piece.text : "`" + piece.text + "`";
    }
    words.push_back(std::move(text));
  }
  return words;
}

bool ExpandArguments(Context& ctx, CommandLine& cl) {
  int expanded = 0;
  std::size_t i = 0;
  while (i < cl.arguments.size()) {
    cl.current_from_environment = FromEnvironment(cl, i);
    const std::string& arg = cl.arguments[i];
    // "-inc" is make mode, not the configuration file "nc".
    if (StartsWith(arg, "-i") && arg != "-inc") {
      if (!TakeIniName(ctx, cl, arg)) return false;
    } else if (StartsWith(arg, "@")) {
      if (++expanded > kMaxResponseFiles) {
        return Stop(ctx, cl, arg.substr(1), "Too many response files");
      }
      if (!ExpandResponseFile(ctx, cl, i)) return false;
      continue;  // the argument that now stands here is examined next
    }
    ++i;
  }
  return true;
}

bool ApplyOptions(Context& ctx, CommandLine& cl) {
  for (std::size_t i = 0; i < cl.arguments.size(); ++i) {
    const std::string& arg = cl.arguments[i];
    cl.current_from_environment = FromEnvironment(cl, i);
    if (StartsWith(arg, "-") && !ApplyOption(ctx, cl, std::string_view(arg).substr(1))) {
      return false;
    }
  }
  return true;
}

bool CollectFiles(Context& ctx, CommandLine& cl) {
  for (std::size_t i = 0; i < cl.arguments.size(); ++i) {
    const std::string& arg = cl.arguments[i];
    cl.current_from_environment = FromEnvironment(cl, i);
    if (StartsWith(arg, "-")) continue;
    if (arg.find('*') != std::string::npos) {
      AddWildcard(cl, arg, ctx.platform());
    } else if (!AddNamedFile(ctx, cl, arg)) {
      return false;
    }
  }
  return true;
}

std::string UsageText(const Settings& settings) {
  std::string usage = kUsageTitle;
  for (const std::string& line : settings.aHelp) usage += settings.platform.cLineEnd + line;
  return usage;
}

}  // namespace tolvex

namespace tolvex {

namespace {

// What --help adds below the usage text.
constexpr const char* kAddedHelp[] = {
    "",
    "Options Tolvex adds:",
    " -jobs, -jobs=<n>  run up to n tools at once (without n, one per core)",
    " -inc              make mode: build only what changed since the last build",
    " -compdb           write compile_commands.json and build nothing",
    " -launcher=<cmd>   start every C compile through cmd (ccache, distcc)",
    " -explain          make mode: say why each step that runs runs",
    " --help, -h, -?    this text",
    " --version         the version of tolvexc",
    "TOLVEX_OPTIONS     options every run takes before its own",
};

}  // namespace

std::string HelpText(const Settings& settings) {
  const std::string& le = settings.platform.cLineEnd;
  std::string help = UsageText(settings);
  for (const char* line : kAddedHelp) help += le + line;
  return help + le;
}

std::string VersionText(const Settings& settings) {
  return std::string("tolvexc ") + TOLVEX_VERSION + settings.platform.cLineEnd;
}

}  // namespace tolvex
