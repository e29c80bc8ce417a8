#include "project/variables.h"

#include "config/context.h"
#include "os/os.h"
#include "process/messages.h"
#include "process/script.h"
#include "util/strings.h"

namespace tolvex {

namespace {

constexpr std::string_view kEnvTerminators = "/\\. ";
constexpr std::string_view kPrjTerminators = "/\\.,;: ";

// The name of a $NAME reference whose "$" stands at `dollar`: the first
// character always, then everything up to the first terminator.
std::string DollarName(const std::string& text, std::size_t dollar,
                       std::string_view terminators) {
  const std::size_t start = dollar + 1;
  if (start >= text.size()) return "";
  std::size_t end = text.find_first_of(terminators, start + 1);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// True when putting `value_size` bytes in place of `length` bytes keeps the
// text within the growth allowed over its `original_size`.
bool WithinGrowth(const std::string& text, std::size_t original_size, std::size_t length,
                  std::size_t value_size) {
  return text.size() - length + value_size <= original_size + kMaxExpansionGrowth;
}

// A value that is unset or holds only white space does not exist.
std::optional<std::string> EnvValue(Context& ctx, const std::string& name) {
  std::string value = os::GetEnv(name);
  if (!IsEmpty(value)) return value;
  MSGSTOP(ctx, name, "Variable does not exist");
  return std::nullopt;
}

// %NAME% references. False when it stopped on a failure; `replacements`
// and the growth over `original_size` count towards the bounds shared with
// the dollar pass.
bool ExpandPercent(Context& ctx, std::string& text, std::size_t original_size,
                   int& replacements) {
  std::size_t pos = 0;
  while (replacements < kMaxReplacements) {
    const std::size_t open = text.find('%', pos);
    if (open == std::string::npos) return true;
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string::npos) {
      MSGSTOP(ctx, text, "Wrong line in ini");
      return false;
    }
    std::optional<std::string> value = EnvValue(ctx, text.substr(open + 1, close - open - 1));
    if (!value) return false;
    if (!WithinGrowth(text, original_size, close - open + 1, value->size())) return false;
    text.replace(open, close - open + 1, *value);
    ++replacements;
    pos = open;  // the inserted value is searched too
  }
  return false;
}

void ExpandDollar(Context& ctx, std::string& text, std::size_t original_size,
                  int& replacements) {
  std::size_t pos = 0;
  while (replacements < kMaxReplacements) {
    const std::size_t dollar = text.find('$', pos);
    if (dollar == std::string::npos) return;
    const std::string name = DollarName(text, dollar, kEnvTerminators);
    std::optional<std::string> value = EnvValue(ctx, name);
    if (!value) return;
    if (!WithinGrowth(text, original_size, name.size() + 1, value->size())) return;
    text.replace(dollar, name.size() + 1, *value);
    ++replacements;
    pos = dollar + 1;
  }
}

// True when the reference whose name starts at `start` names `name`: the
// text there is the name, and a terminator or the end of the text follows.
bool NamedAt(std::string_view text, std::size_t start, const std::string& name) {
  if (name.empty()) return start >= text.size();
  if (name.find_first_of(kPrjTerminators, 1) != std::string::npos) return false;
  if (text.substr(start, name.size()) != name) return false;
  const std::size_t end = start + name.size();
  return end == text.size() || kPrjTerminators.find(text[end]) != std::string_view::npos;
}

// The first pair named by the reference whose "$" stands at `dollar`. The
// name is not cut out first: it runs to the next terminator, maybe the end
// of a long text, and most references in such a text name nothing.
const std::pair<std::string, std::string>* VariableAt(const ProjectVariables& vars,
                                                     std::string_view text,
                                                     std::size_t dollar) {
  for (const auto& pair : vars) {
    if (NamedAt(text, dollar + 1, pair.first)) return &pair;
  }
  return nullptr;
}

}  // namespace

std::string ENVVARSTRAN(Context& ctx, std::string_view text_in) {
  std::string text(text_in);
  int replacements = 0;
  if (ExpandPercent(ctx, text, text_in.size(), replacements)) {
    ExpandDollar(ctx, text, text_in.size(), replacements);
  }
  return text;
}

namespace {

// Project references replaced by their values, or (`script`) by the build
// script's references to them.
std::string ExpandProjectVariables(const Platform* script, const ProjectVariables& vars,
                                   std::string_view text_in) {
  std::string text(text_in);
  if (vars.empty()) return text;
  int replacements = 0;
  for (std::size_t dollar = text.find('$'); dollar != std::string::npos &&
                                            replacements < kMaxReplacements;
       dollar = text.find('$', dollar + 1)) {
    std::size_t length = 0;
    std::string replacement;
    if (script != nullptr) {
      const std::string name = DollarName(text, dollar, kPrjTerminators);
      length = name.size() + 1;
      // Resolved when the script runs, by the script's own shell.
      replacement = ScriptVariableReference(*script, name);
    } else if (const auto* pair = VariableAt(vars, text, dollar)) {
      length = pair->first.size() + 1;
      replacement = pair->second;
    } else {
      continue;
    }
    if (!WithinGrowth(text, text_in.size(), length, replacement.size())) break;
    text.replace(dollar, length, replacement);
    ++replacements;
  }
  return text;
}

}  // namespace

std::string PRJVARSTRAN(const Context& ctx, const ProjectVariables& vars,
                        std::string_view text) {
  return ExpandProjectVariables(ctx.settings.lCreateScr ? &ctx.platform() : nullptr, vars, text);
}

std::string PRJVARVALUES(const ProjectVariables& vars, std::string_view text) {
  return ExpandProjectVariables(nullptr, vars, text);
}

}  // namespace tolvex
