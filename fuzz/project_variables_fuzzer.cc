// The project expander on any text, with a few fixed variables (some refer
// to themselves) and the input's definitions after them, in both modes and
// for both platforms. It never prints, the text grows no more than the
// expansion bound allows, and where it grew little the result is the one
// that cutting out each name and looking it up gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/context.h"
#include "project/variables.h"
#include "variable_lines.h"

namespace {

// The expansion as written most plainly: cut out the name (its first
// character, then up to a terminator), take the first pair of that name.
std::string PlainExpansion(const tolvex::ProjectVariables& vars, std::string_view text_in) {
  std::string text(text_in);
  if (vars.empty()) return text;
  int replacements = 0;
  for (std::size_t dollar = text.find('$');
       dollar != std::string::npos && replacements < tolvex::kMaxReplacements;
       dollar = text.find('$', dollar + 1)) {
    std::string name;
    if (dollar + 1 < text.size()) {
      std::size_t end = text.find_first_of("/\\.,;: ", dollar + 2);
      name = text.substr(dollar + 1, end == std::string::npos ? end : end - dollar - 1);
    }
    for (const auto& [var_name, value] : vars) {
      if (var_name != name) continue;
      text.replace(dollar, name.size() + 1, value);
      ++replacements;
      break;
    }
  }
  return text;
}

std::size_t LongestValue(const tolvex::ProjectVariables& vars) {
  std::size_t longest = 0;
  for (const auto& pair : vars) longest = std::max(longest, pair.second.size());
  return longest;
}

void Expand(const tolvex::Platform& platform, const tolvex::ProjectVariables& vars,
            std::string_view text) {
  tolvex::CapturedConsole console;
  tolvex::Context ctx(platform, console);
  const std::size_t bound = text.size() + tolvex::kMaxExpansionGrowth;
  std::string expanded = tolvex::PRJVARSTRAN(ctx, vars, text);
  if (expanded.size() > bound) std::abort();
  // When no value could have been refused for growth, only the count of
  // replacements bounds both; the plain form is slow, so only small results.
  const bool comparable = expanded.size() + LongestValue(vars) <= bound &&
                          expanded.size() <= text.size() + 4096;
  if (comparable && expanded != PlainExpansion(vars, text)) std::abort();
  ctx.settings.mode = tolvex::RunMode::kCreateScript;
  if (tolvex::PRJVARSTRAN(ctx, vars, text).size() > bound) std::abort();
  if (!console.text.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tolvex::fuzz::VariableInput input =
      tolvex::fuzz::ReadVariableInput({reinterpret_cast<const char*>(data), size});
  tolvex::ProjectVariables vars = {{"A", "x$A"}, {"B", "$A$B"}, {"C", "c"}, {"D", "d$D$D"}};
  vars.insert(vars.end(), input.definitions.begin(), input.definitions.end());
  Expand(tolvex::Platform::Host(), vars, input.text);
  Expand(tolvex::Platform::Windows(), vars, input.text);
  return 0;
}
