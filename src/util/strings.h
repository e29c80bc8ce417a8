// Small text helpers shared by every room.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvex {

struct Platform;

// Empty: no characters, or only spaces, tabs, CR and LF.
bool IsEmpty(std::string_view text);
std::string Lower(std::string_view text);
// Lower(text) == lower, without a copy.
bool LowerIs(std::string_view text, std::string_view lower);
std::string Upper(std::string_view text);
// Position of `word` (lower case) in `text`, ASCII letters compared without
// regard to case, from `from` on; npos when absent. Makes no copy of `text`,
// which may be a tool's whole output.
std::size_t FindIgnoreCase(std::string_view text, std::string_view word, std::size_t from = 0);
bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);
// Trims spaces, tabs, CR and LF.
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::string Trim(std::string_view text);
std::string TrimRightSpaces(std::string_view text);  // spaces only
// Every occurrence of `from` replaced by `to`, left to right.
std::string ReplaceAll(std::string_view text, std::string_view from,
                       std::string_view to);
// Splits at every `separator`; empty pieces are kept.
std::vector<std::string> Split(std::string_view text, char separator);
// Splits at `separator`; empty pieces are skipped.
std::vector<std::string> SplitNonEmpty(std::string_view text, char separator);

// One pair of surrounding double quotes removed.
std::string DROPQUOTES(std::string_view text);
// One trailing slash or backslash removed.
std::string DROPSLASH(std::string_view text);
// A leading "{...}" condition removed.
std::string DROPBR(std::string_view text);
// Separators turned into the platform's.
std::string PS(std::string_view text, const Platform& platform);

}  // namespace tolvex
