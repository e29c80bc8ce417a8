#include "engine/compdb_writer.h"

#include <cstdio>

#include "engine/plan.h"
#include "os/command_words.h"
#include "os/os.h"
#include "process/messages.h"
#include "process/run_state.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

namespace {

// A JSON string: quote, backslash and control characters escaped; other
// bytes as they are (names are the system's bytes).
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string CurrentDirectory() {
  const std::string current = CURRPATH();
  const std::string without = DROPSLASH(current);
  // The root keeps its separator; a drive ("C:") does too.
  return without.empty() || without.back() == ':' ? current : without;
}

// The words the compiler is given: the runner's own reading on Unix (the
// back-quoted pkg-config calls run), the C runtime's on Windows.
std::vector<std::string> Arguments(const std::string& command, const Platform& platform) {
  return platform.lUnix ? os::CommandArguments(command) : SplitWindowsCommandLine(command);
}

}  // namespace

std::string CompDbText(const std::vector<CompileCommand>& commands, const Platform& platform) {
  const std::string& end = platform.cLineEnd;
  std::string text = "[";
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const CompileCommand& c = commands[i];
    text += (i == 0 ? "" : ",") + end + "  {" + end;
    text += "    \"directory\": " + JsonString(c.directory) + "," + end;
    text += "    \"file\": " + JsonString(c.file) + "," + end;
    text += "    \"output\": " + JsonString(c.output) + "," + end;
    text += "    \"arguments\": [";
    for (std::size_t a = 0; a < c.arguments.size(); ++a) {
      text += (a == 0 ? "" : ", ") + JsonString(c.arguments[a]);
    }
    text += "]" + end + "  }";
  }
  return text + (commands.empty() ? "" : end) + "]" + end;
}

void AddCompileCommands(const ProjectPlan& plan, const Platform& platform,
                        std::vector<CompileCommand>& commands) {
  for (const Step& step : plan.steps) {
    if (!step.compiles_c) continue;
    commands.push_back({CurrentDirectory(), step.inputs.front(), step.outputs.front(),
                        Arguments(step.command, platform)});
  }
}

bool WriteCompDb(RunState& run, const std::vector<CompileCommand>& commands) {
  if (os::ReplaceFileContent(kCompDbName, CompDbText(commands, run.platform()))) return true;
  MSGSTOP(run, std::string("Error. Can't create ") + kCompDbName);
  return false;
}

}  // namespace tolvex
