/*
 * Tests the condition prefixes of a project line from left to right and cuts off each one that
 * holds, so a line with several prefixes is kept only when all of them hold.
 */
#include "project/conditions.h"

#include <algorithm>

#include "toolchain/compiler.h"
#include "util/strings.h"

namespace tolvex {

bool KeywordHolds(std::string_view keyword, const ConditionScope& scope) {
  // A platform word that does not match falls through, so "unix" can still hold elsewhere as a
  // listed keyword.
  if (keyword == "unix" && scope.lUnix) return true;
  if (keyword == "win" && !scope.lUnix) return true;
  if (scope.compiler &&
      (keyword == scope.compiler->family || keyword == scope.compiler->id)) {
    return true;
  }
  return scope.keywords &&
         std::find(scope.keywords->begin(), scope.keywords->end(), keyword) !=
             scope.keywords->end();
}

ConditionOutcome StripConditions(std::string& text, const ConditionScope& scope) {
  while (StartsWith(text, "{")) {
    std::size_t close = text.find('}');
    if (close == std::string::npos) return ConditionOutcome::kUnclosed;
    std::string keyword = Trim(std::string_view(text).substr(1, close - 1));
    bool negated = StartsWith(keyword, "!");
    if (negated) keyword = TrimLeft(std::string_view(keyword).substr(1));
    // Equal means the prefix failed: {!unix} on Unix compares true with true and drops the line.
    // The text is cut only after this test, so a dropped line still starts with the failed prefix.
    if (KeywordHolds(keyword, scope) == negated) return ConditionOutcome::kDropped;
    text = TrimLeft(std::string_view(text).substr(close + 1));
  }
  return ConditionOutcome::kHeld;
}

}  // namespace tolvex
