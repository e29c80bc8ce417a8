#include "util/strings.h"

#include <algorithm>

#include "os/platform.h"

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

bool LowerIs(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (LowerChar(text[i]) != lower[i]) return false;
  }
  return true;
}

std::string Upper(std::string_view text) { return MapChars(text, UpperChar); }

namespace {

// True when `word` (lower case) stands at `at`, letters in any case.
bool MatchesIgnoreCase(std::string_view text, std::size_t at, std::string_view word) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (LowerChar(text[at + i]) != word[i]) return false;
  }
  return true;
}

// Candidates are found with the library's character search (memchr), one for
// each case of the first letter: fast for a word too short to filter.
std::size_t FindByFirstLetter(std::string_view text, std::string_view word, std::size_t from,
                              std::size_t last_start) {
  constexpr std::size_t npos = std::string_view::npos;
  const char lower = word[0];
  const char upper = UpperChar(lower);
  std::size_t next_lower = text.find(lower, from);
  std::size_t next_upper = upper == lower ? npos : text.find(upper, from);
  for (;;) {
    const std::size_t at = std::min(next_lower, next_upper);
    if (at == npos || at > last_start) return npos;
    if (MatchesIgnoreCase(text, at, word)) return at;
    if (at == next_lower) next_lower = text.find(lower, at + 1);
    else next_upper = text.find(upper, at + 1);
  }
}

// The first characters of a word, tested on a whole block of starting
// positions in one loop with no early exit, which compilers turn into vector
// instructions: a tool's output of many megabytes is filtered at memory
// speed, where a search for the first letter alone stops at every "e".
constexpr std::size_t kFilterLength = 3;
constexpr std::size_t kFilterBlock = 4096;

class WordFilter {
 public:
  explicit WordFilter(std::string_view word) {
    for (std::size_t i = 0; i < kFilterLength; ++i) {
      const unsigned char c = static_cast<unsigned char>(word[i]);
      // A lower-case letter matches c and c - 32, which are the bytes that
      // give c once bit 5 is set; any other character matches only itself.
      fold_[i] = c >= 'a' && c <= 'z' ? 0x20 : 0;
      want_[i] = c;
    }
  }

  // False when no position of [block, block + kFilterBlock) starts the
  // word. Reads kFilterLength - 1 bytes beyond the block.
  bool MayStartIn(const char* block) const {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(block);
    unsigned char any = 0;
    for (std::size_t i = 0; i < kFilterBlock; ++i) {
      any |= static_cast<unsigned char>(((p[i] | fold_[0]) == want_[0]) &
                                        ((p[i + 1] | fold_[1]) == want_[1]) &
                                        ((p[i + 2] | fold_[2]) == want_[2]));
    }
    return any != 0;
  }

 private:
  unsigned char fold_[kFilterLength];
  unsigned char want_[kFilterLength];
};

}  // namespace

std::size_t FindIgnoreCase(std::string_view text, std::string_view word, std::size_t from) {
  constexpr std::size_t npos = std::string_view::npos;
  if (word.empty() || text.size() < word.size()) return npos;
  const std::size_t last_start = text.size() - word.size();
  if (word.size() < kFilterLength) return FindByFirstLetter(text, word, from, last_start);
  // Whole blocks of starts are filtered at once; the few that pass, and the
  // starts too near the end for a block, are tested one by one.
  const WordFilter filter(word);
  std::size_t at = from;
  while (at <= last_start) {
    const std::size_t block_end = std::min(at + kFilterBlock, last_start + 1);
    if (block_end - at < kFilterBlock || filter.MayStartIn(text.data() + at)) {
      for (; at < block_end; ++at) {
        if (MatchesIgnoreCase(text, at, word)) return at;
      }
    }
    at = block_end;
  }
  return npos;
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
