#include "engine/read_list.h"

#include <unordered_set>

#include "util/paths.h"

namespace tolvex {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether a name ends at i: a colon just before it is then a rule's; a
// drive's ("C:\obj\m.o") or one inside a name is followed by more of it.
bool EndsAName(std::string_view t, std::size_t i) {
  return i == t.size() || IsBlank(t[i]) || t[i] == '\n' || t[i] == '\r';
}

// The length of the line end at i (LF or CR LF), 0 if none is there.
std::size_t LineEndAt(std::string_view t, std::size_t i) {
  if (i < t.size() && t[i] == '\n') return 1;
  if (i + 1 < t.size() && t[i] == '\r' && t[i + 1] == '\n') return 2;
  return 0;
}

}  // namespace

std::string GccReadListFile(const std::string& target) {
  // Built in one piece: a plan asks for one per C source.
  constexpr std::string_view kPrefix = ".tolvex_", kSuffix = ".d";
  const std::string_view dir = DirectoryPart(target);
  const std::string_view name = std::string_view(target).substr(dir.size());
  std::string list;
  list.reserve(target.size() + kPrefix.size() + kSuffix.size());
  list.append(dir).append(kPrefix).append(name).append(kSuffix);
  return list;
}

// gcc escapes a blank or a tab (doubling the backslashes before it), '#'
// (not doubling them) and '$', and nothing else. The escapes are undone by
// ninja's rules, which read gcc's texts right and other writers' "\:" too.
std::optional<std::vector<std::string>> ParseMakeRules(std::string_view t) {
  std::vector<std::string> files;
  std::unordered_set<std::string> listed;
  std::string word;
  bool in_targets = true;
  bool in_rule = false;  // something since the last rule's end
  bool read_a_rule = false;
  auto end_word = [&] {
    if (!word.empty() && !in_targets && listed.insert(word).second) files.push_back(word);
    word.clear();
  };
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '\\') {
      std::size_t n = 0;
      while (i + n < t.size() && t[i + n] == '\\') ++n;
      const std::size_t after = i + n;
      const char next = after < t.size() ? t[after] : '\0';
      in_rule = true;
      if (const std::size_t line_end = LineEndAt(t, after); line_end > 0 && n % 2 == 1) {
        // The last backslash continues the line, the others stay.
        word.append(n - 1, '\\');
        end_word();
        i = after + line_end;
      } else if (IsBlank(next) && n % 2 == 1) {
        word.append(n / 2, '\\');
        word += next;
        i = after + 1;
      } else if (next == '#' || (next == ':' && !EndsAName(t, after + 1))) {
        word.append(n - 1, '\\');
        word += next;
        i = after + 1;
      } else {
        // Before an unescaped blank, a line end or a rule's colon, or in a
        // Windows path.
        word.append(n, '\\');
        i = after;
      }
      continue;
    }
    if (const std::size_t line_end = LineEndAt(t, i); line_end > 0) {
      end_word();
      if (!in_targets) {
        read_a_rule = true;
        in_targets = true;
      } else if (in_rule) {
        return std::nullopt;  // words without a colon: not a rule
      }
      in_rule = false;
      i += line_end;
      continue;
    }
    ++i;
    if (IsBlank(c) || c == '\r') {
      end_word();
      continue;
    }
    in_rule = true;
    if (c == '$' && i < t.size() && t[i] == '$') {
      word += '$';
      ++i;
    } else if (c == ':' && in_targets && EndsAName(t, i)) {
      word.clear();
      in_targets = false;
    } else {
      word += c;
    }
  }
  // A rule not ended by its line end may have been cut short.
  if (in_rule || !read_a_rule) return std::nullopt;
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
