#include "util/strings.h"

#include <algorithm>

#include "config/platform.h"

namespace tolvex {

namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n";

char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string MapChars(std::string_view text, char (*map)(char)) {
  std::string result(text);
  for (char& c : result) c = map(c);
  return result;
}

std::vector<std::string> SplitKeeping(std::string_view text, char separator,
                                      bool keep_empty) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(separator, start);
    std::string_view piece = text.substr(start, end == std::string_view::npos
                                                    ? std::string_view::npos
                                                    : end - start);
    if (keep_empty || !piece.empty()) pieces.emplace_back(piece);
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

}  // namespace

bool IsEmpty(std::string_view text) {
  return text.find_first_not_of(kWhiteSpace) == std::string_view::npos;
}

std::string Lower(std::string_view text) { return MapChars(text, LowerChar); }
std::string Upper(std::string_view text) { return MapChars(text, UpperChar); }

namespace {

// True when `word` (lower case) stands at `at`, letters in any case.
bool MatchesIgnoreCase(std::string_view text, std::size_t at, std::string_view word) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (LowerChar(text[at + i]) != word[i]) return false;
  }
  return true;
}

}  // namespace

std::size_t FindIgnoreCase(std::string_view text, std::string_view word, std::size_t from) {
  constexpr std::size_t npos = std::string_view::npos;
  if (word.empty() || text.size() < word.size()) return npos;
  // Candidates are found with the library's character search (memchr), one
  // for each case of the first letter, so that a long output is scanned fast.
  const char lower = word[0];
  const char upper = UpperChar(lower);
  std::size_t next_lower = text.find(lower, from);
  std::size_t next_upper = upper == lower ? npos : text.find(upper, from);
  const std::size_t last_start = text.size() - word.size();
  for (;;) {
    const std::size_t at = std::min(next_lower, next_upper);
    if (at == npos || at > last_start) return npos;
    if (MatchesIgnoreCase(text, at, word)) return at;
    if (at == next_lower) next_lower = text.find(lower, at + 1);
    else next_upper = text.find(upper, at + 1);
  }
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.substr(text.size() - suffix.size()) == suffix;
}

std::string TrimLeft(std::string_view text) {
  std::size_t first = text.find_first_not_of(kWhiteSpace);
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string TrimRight(std::string_view text) {
  std::size_t last = text.find_last_not_of(kWhiteSpace);
  return last == std::string_view::npos ? std::string()
                                        : std::string(text.substr(0, last + 1));
}

std::string Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }

std::string TrimRightSpaces(std::string_view text) {
  std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string()
                                        : std::string(text.substr(0, last + 1));
}

std::string ReplaceAll(std::string_view text, std::string_view from,
                       std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string result;
  std::size_t start = 0;
  for (std::size_t at = text.find(from); at != std::string_view::npos;
       at = text.find(from, start)) {
    result.append(text.substr(start, at - start)).append(to);
    start = at + from.size();
  }
  result.append(text.substr(start));
  return result;
}

std::vector<std::string> Split(std::string_view text, char separator) {
  return SplitKeeping(text, separator, true);
}

std::vector<std::string> SplitNonEmpty(std::string_view text, char separator) {
  return SplitKeeping(text, separator, false);
}

std::string DROPQUOTES(std::string_view text) {
  if (!text.empty() && text.front() == '"' && text.back() == '"') {
    // A lone quote is both first and last character: it becomes "".
    return text.size() == 1 ? std::string() : std::string(text.substr(1, text.size() - 2));
  }
  return std::string(text);
}

std::string DROPSLASH(std::string_view text) {
  if (!text.empty() && (text.back() == '/' || text.back() == '\\')) {
    text.remove_suffix(1);
  }
  return std::string(text);
}

std::string DROPBR(std::string_view text) {
  if (!StartsWith(text, "{")) return std::string(text);
  std::size_t close = text.find('}');
  return close == std::string_view::npos ? std::string()
                                         : std::string(text.substr(close + 1));
}

std::string PS(std::string_view text, const Platform& platform) {
  std::string result(text);
  const char from = platform.lUnix ? '\\' : '/';
  const char to = platform.lUnix ? '/' : '\\';
  for (char& c : result) {
    if (c == from) c = to;
  }
  return result;
}

}  // namespace tolvex
