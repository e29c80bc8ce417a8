#include "engine/read_list.h"

#include "util/paths.h"

namespace tolvex {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

}  // namespace

std::string GccReadListFile(const std::string& target) {
  return std::string(DirectoryPart(target)) + ".tolvex_" + FileNameExt(target) + ".d";
}

std::optional<std::vector<std::string>> ParseMakeRule(std::string_view t) {
  std::vector<std::string> files;
  std::string word;
  bool in_target = true;
  bool ended = false;
  auto flush = [&] {
    if (!word.empty() && !in_target) files.push_back(word);
    word.clear();
  };
  for (std::size_t i = 0; i < t.size() && !ended; ++i) {
    const char c = t[i];
    if (c == '\\') {
      // A backslash before the line end continues the line.
      if (i + 1 < t.size() && t[i + 1] == '\n') {
        flush();
        ++i;
        continue;
      }
      if (i + 2 < t.size() && t[i + 1] == '\r' && t[i + 2] == '\n') {
        flush();
        i += 2;
        continue;
      }
      std::size_t n = 0;
      while (i + n < t.size() && t[i + n] == '\\') ++n;
      const char next = i + n < t.size() ? t[i + n] : '\0';
      if (IsBlank(next)) {
        // 2k backslashes and a blank: k backslashes, then the word ends;
        // 2k+1: k backslashes and the blank inside the word.
        word.append(n / 2, '\\');
        if (n % 2 == 1) {
          word += next;
          i += n;
        } else {
          i += n - 1;
        }
        continue;
      }
      if (next == '#' && n == 1) {
        word += '#';
        ++i;
        continue;
      }
      word.append(n, '\\');
      i += n - 1;
      continue;
    }
    if (c == '$' && i + 1 < t.size() && t[i + 1] == '$') {
      word += '$';
      ++i;
      continue;
    }
    // The target's colon is followed by a blank or the line end; a drive's
    // ("C:\obj\m.o") is not.
    if (in_target && c == ':' && (i + 1 == t.size() || IsBlank(t[i + 1]) || IsLineEnd(t[i + 1]))) {
      word.clear();
      in_target = false;
      continue;
    }
    if (IsBlank(c)) {
      flush();
      continue;
    }
    if (IsLineEnd(c)) {
      if (in_target) return std::nullopt;
      flush();
      ended = true;
      continue;
    }
    word += c;
  }
  // A rule that was not ended by its line end may have been cut short.
  if (in_target || !ended) return std::nullopt;
  return files;
}

std::optional<std::vector<std::string>> ParseHarbourList(
    std::string_view text, const std::function<bool(const std::string&)>& exists) {
  if (text.empty() || text.back() != '\n') return std::nullopt;
  text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (text.find('\n') != std::string_view::npos) return std::nullopt;
  const std::size_t colon = text.find(": ");
  if (colon == std::string_view::npos) return std::nullopt;
  text.remove_prefix(colon + 2);
  std::vector<std::string> files;
  std::string name;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t blank = text.find(' ', start);
    if (blank == std::string_view::npos) blank = text.size();
    if (!name.empty()) name += ' ';
    name.append(text.substr(start, blank - start));
    if (!name.empty() && exists(name)) {
      files.push_back(std::move(name));
      name.clear();
    }
    start = blank + 1;
  }
  if (!name.empty()) return std::nullopt;
  return files;
}

}  // namespace tolvex
