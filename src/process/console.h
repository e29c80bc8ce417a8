// Where everything Tolvex prints goes: bytes to standard output, and the
// short progress pause. Tests use CapturedConsole to see the exact bytes.
#pragma once

#include <string>
#include <string_view>

namespace tolvex {

class Console {
 public:
  virtual ~Console() = default;
  virtual void Write(std::string_view bytes) = 0;
  // The 50 ms progress pause; a key pressed on a terminal ends it.
  virtual void Pause() = 0;
  // True when the bytes go to a terminal, where a status line may be
  // rewritten in place.
  virtual bool IsTerminal() const { return false; }
  // At exit: on a terminal, when the last byte written left a line open,
  // writes `line_end`, so that the shell's prompt starts a line of its
  // own. Elsewhere (a pipe, a file) the bytes stay as they are.
  void EndOpenLine(std::string_view line_end);

 protected:
  // Each Write tells what it wrote, for EndOpenLine.
  void Wrote(std::string_view bytes) {
    if (!bytes.empty()) line_open_ = bytes.back() != '\n' && bytes.back() != '\r';
  }

 private:
  // The cursor is not at the start of a line ("\r" ends a status line
  // that was erased, so it counts as a line end).
  bool line_open_ = false;
};

// Writes to the process's standard output (binary, no line-end conversion).
class StdoutConsole : public Console {
 public:
  StdoutConsole();
  ~StdoutConsole() override;
  void Write(std::string_view bytes) override;
  void Pause() override;
  bool IsTerminal() const override;
};

// Keeps what was written; counts the pauses instead of waiting.
class CapturedConsole : public Console {
 public:
  void Write(std::string_view bytes) override {
    text.append(bytes);
    Wrote(bytes);
  }
  void Pause() override { ++pauses; }
  bool IsTerminal() const override { return terminal; }

  std::string text;
  int pauses = 0;
  bool terminal = false;
};

}  // namespace tolvex
