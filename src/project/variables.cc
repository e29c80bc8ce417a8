#include "project/variables.h"

#include "config/context.h"
#include "process/script.h"
#include "util/strings.h"

namespace tolvex {

namespace {

constexpr std::string_view kPrjTerminators = "/\\.,;: ";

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
  return ExpandProjectVariables(ctx.settings.lCreateScr() ? &ctx.platform() : nullptr, vars, text);
}

std::string PRJVARVALUES(const ProjectVariables& vars, std::string_view text) {
  return ExpandProjectVariables(nullptr, vars, text);
}

}  // namespace tolvex
