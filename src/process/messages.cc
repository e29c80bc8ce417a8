#include "process/messages.h"

#include "config/context.h"
#include "util/strings.h"

namespace tolvex {

namespace {

// Messages put the line end before each of their lines.
void WriteMessage(Context& ctx, std::string_view text, std::string_view title) {
  const std::string& line_end = ctx.platform().cLineEnd;
  std::string bytes;
  if (!IsEmpty(title)) bytes.append(line_end).append(title);
  bytes.append(line_end).append(text);
  ctx.console.Write(bytes);
}

// In quiet mode only result lines and lines that report a problem show.
bool ShowsInQuietMode(std::string_view text, int kind) {
  if (kind == kProgressResult) return true;
  const std::string lower = Lower(text);
  return lower.find("warning") != std::string::npos ||
         lower.find("error") != std::string::npos;
}

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

}  // namespace

void MSGSTOP(Context& ctx, std::string_view text, std::string_view title) {
  WriteMessage(ctx, text, title);
}

void MSGINFO(Context& ctx, std::string_view text, std::string_view title) {
  WriteMessage(ctx, text, title);
}

void SHOWPROGRESS(Context& ctx, std::string_view text, int kind,
                  std::string_view title, std::string& /*build_log*/) {
  if (!ctx.settings.lQuiet || ShowsInQuietMode(text, kind)) {
    const std::string& line_end = ctx.platform().cLineEnd;
    std::string bytes;
    if (!IsEmpty(title)) bytes.append("*** ").append(title).append(" *** ").append(line_end);
    if (kind == kProgressResult) {
      bytes.append("=== ").append(text).append(" ===");
    } else {
      bytes.append(text);
    }
    bytes.append(line_end);
    ctx.console.Write(bytes);
  }
  ctx.console.Pause();
}

void SHOWRESULT(const std::string& /*build_log*/) {}

void FPATHS() {}

bool HASERROR(std::string_view text) {
  constexpr std::string_view kWord = "error";
  const std::string lower = Lower(text);
  for (std::size_t at = lower.find(kWord); at != std::string::npos;
       at = lower.find(kWord, at + 1)) {
    const std::size_t after = at + kWord.size();
    if (at > 0 && after < lower.size() && !IsWordChar(lower[at - 1]) &&
        !IsWordChar(lower[after])) {
      return true;
    }
  }
  return false;
}

}  // namespace tolvex
