#include "process/messages.h"

#include "process/run_state.h"
#include "util/strings.h"

namespace tolvex {

namespace {

// Messages put the line end before each of their lines.
void WriteMessage(RunState& run, std::string_view text, std::string_view title) {
  const std::string& line_end = run.platform().cLineEnd;
  std::string bytes;
  if (!IsEmpty(title)) bytes.append(line_end).append(title);
  bytes.append(line_end).append(text);
  run.console.Write(bytes);
}

// In quiet mode only result lines and lines that report a problem show.
bool ShowsInQuietMode(std::string_view text, int kind) {
  if (kind == kProgressResult) return true;
  return FindIgnoreCase(text, "warning") != std::string_view::npos ||
         FindIgnoreCase(text, "error") != std::string_view::npos;
}

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

}  // namespace

void MSGSTOP(RunState& run, std::string_view text, std::string_view title) {
  WriteMessage(run, text, title);
}

void MSGINFO(RunState& run, std::string_view text, std::string_view title) {
  WriteMessage(run, text, title);
}

void SHOWPROGRESS(RunState& run, std::string_view text, int kind, std::string_view title) {
  if (!run.quiet() || ShowsInQuietMode(text, kind)) {
    // The text goes out as it is, without a copy: it may be a tool's whole
    // output.
    const std::string& line_end = run.platform().cLineEnd;
    const bool result = kind == kProgressResult;
    std::string head;
    if (!IsEmpty(title)) head.append("*** ").append(title).append(" *** ").append(line_end);
    if (result) head.append("=== ");
    run.console.Write(head);
    run.console.Write(text);
    run.console.Write(result ? " ===" + line_end : line_end);
  }
  if (run.lPauses) run.console.Pause();
}

bool HASERROR(std::string_view text) {
  constexpr std::string_view kWord = "error";
  for (std::size_t at = FindIgnoreCase(text, kWord); at != std::string_view::npos;
       at = FindIgnoreCase(text, kWord, at + 1)) {
    const std::size_t after = at + kWord.size();
    if (at > 0 && after < text.size() && !IsWordChar(text[at - 1]) &&
        !IsWordChar(text[after])) {
      return true;
    }
  }
  return false;
}

}  // namespace tolvex
