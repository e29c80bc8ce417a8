#include "project/variables.h"

#include "config/context.h"
#include "os/os.h"
#include "process/messages.h"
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

// A value that is unset or holds only white space does not exist.
std::optional<std::string> EnvValue(Context& ctx, const std::string& name) {
  std::string value = os::GetEnv(name);
  if (!IsEmpty(value)) return value;
  MSGSTOP(ctx, name, "Variable does not exist");
  return std::nullopt;
}

// %NAME% references. False when it stopped on a failure; `replacements`
// counts towards the bound shared with the dollar pass.
bool ExpandPercent(Context& ctx, std::string& text, int& replacements) {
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
    text.replace(open, close - open + 1, *value);
    ++replacements;
    pos = open;  // the inserted value is searched too
  }
  return false;
}

void ExpandDollar(Context& ctx, std::string& text, int& replacements) {
  std::size_t pos = 0;
  while (replacements < kMaxReplacements) {
    const std::size_t dollar = text.find('$', pos);
    if (dollar == std::string::npos) return;
    const std::string name = DollarName(text, dollar, kEnvTerminators);
    std::optional<std::string> value = EnvValue(ctx, name);
    if (!value) return;
    text.replace(dollar, name.size() + 1, *value);
    ++replacements;
    pos = dollar + 1;
  }
}

const std::string* FindVariable(const ProjectVariables& vars, const std::string& name) {
  for (const auto& [var_name, value] : vars) {
    if (var_name == name) return &value;
  }
  return nullptr;
}

// What a project reference becomes in a build script: resolved when the
// script runs, by the script's own shell. A lone "$" stays as it is for a
// POSIX shell, which would reject "${}".
std::string ScriptReference(const Platform& platform, const std::string& name) {
  if (!platform.lUnix) return "%" + name + "%";
  return name.empty() ? "$" : "${" + name + "}";
}

}  // namespace

std::string ENVVARSTRAN(Context& ctx, std::string_view text_in) {
  std::string text(text_in);
  int replacements = 0;
  if (ExpandPercent(ctx, text, replacements)) ExpandDollar(ctx, text, replacements);
  return text;
}

std::string PRJVARSTRAN(const Context& ctx, const ProjectVariables& vars,
                        std::string_view text_in) {
  std::string text(text_in);
  if (vars.empty()) return text;
  int replacements = 0;
  for (std::size_t dollar = text.find('$'); dollar != std::string::npos &&
                                            replacements < kMaxReplacements;
       dollar = text.find('$', dollar + 1)) {
    const std::string name = DollarName(text, dollar, kPrjTerminators);
    const std::string* value = FindVariable(vars, name);
    if (ctx.settings.lCreateScr) {
      text.replace(dollar, name.size() + 1, ScriptReference(ctx.platform(), name));
    } else if (value != nullptr) {
      text.replace(dollar, name.size() + 1, *value);
    } else {
      continue;
    }
    ++replacements;
  }
  return text;
}

}  // namespace tolvex
