// Expansion of environment references (%NAME%, $NAME), and the bounds that
// every expansion of references keeps.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvex {

class RunState;

// Expansion stops after this many replacements, so that a value that refers
// to itself cannot make it repeat without end.
constexpr int kMaxReplacements = 1000;
// It also stops before a replacement would make the text longer than it was
// by more than this many bytes: a long value that refers to itself would
// otherwise be copied in a thousand times. No command line needs more.
constexpr std::size_t kMaxExpansionGrowth = 64 * 1024;

std::string ENVVARSTRAN(RunState& run, std::string_view text);

// The name of a $NAME reference whose "$" stands at `dollar`: the first
// character always, then everything up to the first of `terminators`.
std::string DollarName(const std::string& text, std::size_t dollar,
                       std::string_view terminators);
// True when putting `value_size` bytes in place of `length` bytes keeps the
// text within the growth allowed over its `original_size`.
bool WithinGrowth(const std::string& text, std::size_t original_size, std::size_t length,
                  std::size_t value_size);

}  // namespace tolvex
