/*
 * Expands %NAME% references first and $NAME references second, both in one working copy of the
 * text, so a "$" brought in by a percent value is seen by the second pass. The passes share one
 * replacement count and measure growth against the length of the original input. A pass that stops
 * early leaves the text as far as it got, and that partial text is what the caller receives; a
 * stopped percent pass also skips the dollar pass.
 */
#include "process/environment_variables.h"

#include <optional>

#include "os/os.h"
#include "process/messages.h"
#include "process/run_state.h"
#include "util/strings.h"

namespace tolvex {

std::string DollarName(const std::string& text, std::size_t dollar,
                       std::string_view terminators) {
  const std::size_t start = dollar + 1;
  if (start >= text.size()) return "";
  // The search begins after the name's first character, so a terminator there belongs to the name:
  // with "/" as a terminator, "$HOME/bin" gives "HOME" but "$/bin" gives "/bin".
  std::size_t end = text.find_first_of(terminators, start + 1);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool WithinGrowth(const std::string& text, std::size_t original_size, std::size_t length,
                  std::size_t value_size) {
  // `length` must be part of the text, or the unsigned subtraction would wrap. For an untouched
  // text of 100 bytes, a 6-byte reference may become at most 65542 bytes: 100 - 6 + 65542 is
  // exactly 100 + 65536.
  return text.size() - length + value_size <= original_size + kMaxExpansionGrowth;
}

namespace {

constexpr std::string_view kEnvTerminators = "/\\. ";

// A value that is unset or holds only white space does not exist.
std::optional<std::string> EnvValue(RunState& run, const std::string& name) {
  std::string value = os::GetEnv(name);
  if (!IsEmpty(value)) return value;
  // MSGSTOP only prints; the empty result is what makes the calling pass stop.
  MSGSTOP(run, name, "Variable does not exist");
  return std::nullopt;
}

// %NAME% references. False when it stopped on a failure; `replacements`
// and the growth over `original_size` count towards the bounds shared with
// the dollar pass.
bool ExpandPercent(RunState& run, std::string& text, std::size_t original_size,
                   int& replacements) {
  std::size_t pos = 0;
  while (replacements < kMaxReplacements) {
    const std::size_t open = text.find('%', pos);
    if (open == std::string::npos) return true;
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string::npos) {
      MSGSTOP(run, text, "Wrong line in ini");
      return false;
    }
    std::optional<std::string> value = EnvValue(run, text.substr(open + 1, close - open - 1));
    if (!value) return false;
    if (!WithinGrowth(text, original_size, close - open + 1, value->size())) return false;
    text.replace(open, close - open + 1, *value);
    ++replacements;
    pos = open;  // the inserted value is searched too
  }
  // Reached only when the count is used up, even if no "%" is left by then.
  return false;
}

void ExpandDollar(RunState& run, std::string& text, std::size_t original_size,
                  int& replacements) {
  std::size_t pos = 0;
  while (replacements < kMaxReplacements) {
    const std::size_t dollar = text.find('$', pos);
    if (dollar == std::string::npos) return;
    const std::string name = DollarName(text, dollar, kEnvTerminators);
    std::optional<std::string> value = EnvValue(run, name);
    if (!value) return;
    if (!WithinGrowth(text, original_size, name.size() + 1, value->size())) return;
    text.replace(dollar, name.size() + 1, *value);
    ++replacements;
    // Resumes one past the start of the value, so a "$" that opens the value is not expanded,
    // while a later one is: a value "$B" stays, "x$B" goes on to B.
    pos = dollar + 1;
  }
}

}  // namespace

std::string ENVVARSTRAN(RunState& run, std::string_view text_in) {
  std::string text(text_in);
  int replacements = 0;
  if (ExpandPercent(run, text, text_in.size(), replacements)) {
    ExpandDollar(run, text, text_in.size(), replacements);
  }
  return text;
}

}  // namespace tolvex
