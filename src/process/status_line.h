// The one line a parallel build keeps rewriting on a terminal, in the
// manner of ninja: "[37/402] f37.prg". It is erased before other bytes are
// written, so that it never mixes with them; on anything but a terminal it
// writes nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvex {

class Console;

class StatusLine {
 public:
  explicit StatusLine(Console& console);

  // "[ended/total] what", in place of the line shown before; nothing when
  // that line is the same.
  void Show(std::size_t ended, std::size_t total, std::string_view what);
  // Blanks the line and returns to its start; nothing when none is shown.
  void Erase();

 private:
  Console& console_;
  bool enabled_;
  std::size_t shown_ = 0;  // width of the line on the screen now
  std::string text_;       // that line
};

}  // namespace tolvex
