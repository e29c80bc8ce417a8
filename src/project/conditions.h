// The condition prefixes of project lines: {keyword} and {!keyword}.
#pragma once

#include <string>
#include <string_view>

#include "project/project.h"

namespace tolvex {

// What a condition can be tested against.
struct ConditionScope {
  bool lUnix = false;
  const HCompiler* compiler = nullptr;
  const Keywords* keywords = nullptr;
};

// True when the keyword is "unix" on a Unix-like system, "win" elsewhere,
// the compiler's family or id, or one of the keywords; exact comparisons.
bool KeywordHolds(std::string_view keyword, const ConditionScope& scope);

enum class ConditionOutcome {
  kHeld,     // every prefix held; the text is what follows them
  kDropped,  // a prefix did not hold
  kUnclosed  // a "{" without "}"; the text is the line at that point
};

// Takes the condition prefixes off the start of `text` while they hold.
ConditionOutcome StripConditions(std::string& text, const ConditionScope& scope);

}  // namespace tolvex
