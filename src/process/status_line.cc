#include "process/status_line.h"

#include "process/console.h"

namespace tolvex {

namespace {

// Narrower than the narrowest usual terminal, so that the line never wraps
// (a carriage return goes back to the start of the last row only).
constexpr std::size_t kMaxWidth = 79;

}  // namespace

StatusLine::StatusLine(Console& console) : console_(console), enabled_(console.IsTerminal()) {}

// Blanks are written over what is left of a longer line: no terminal escape
// sequences, which not every Windows console understands.
void StatusLine::Show(std::size_t ended, std::size_t total, std::string_view what) {
  if (!enabled_) return;
  std::string line = "[" + std::to_string(ended) + "/" + std::to_string(total) + "] ";
  line.append(what);
  if (line.size() > kMaxWidth) line.resize(kMaxWidth);
  if (shown_ > 0 && line == text_) return;
  text_ = line;
  const std::size_t width = line.size();
  if (width < shown_) line.append(shown_ - width, ' ');
  console_.Write("\r" + line);
  shown_ = line.size();
}

void StatusLine::Erase() {
  if (!enabled_ || shown_ == 0) return;
  console_.Write("\r" + std::string(shown_, ' ') + "\r");
  shown_ = 0;
}

}  // namespace tolvex
