/*
 * Turns configuration text into ordered sections of keys and values in one pass. ParseIni cleans
 * each line, opens a section at a header and stores the pairs that follow in it. Keys match
 * exactly during the parse, so spellings that differ in case stay separate entries; callers switch
 * on case-insensitive lookup afterwards.
 */
#include "config/ini_reader.h"

#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

namespace {

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && Lower(a) == Lower(b);
}

// A line as the reader keeps it: leading white space gone only when the
// line starts with a space, one trailing CR and then trailing spaces gone.
// nullopt for comments.
std::optional<std::string> CleanLine(std::string line) {
  if (StartsWith(line, " ")) line = TrimLeft(line);
  if (StartsWith(line, ";") || StartsWith(line, "#")) return std::nullopt;
  // The CR goes before the spaces, or it would shield them: "a=b \r" becomes "a=b".
  if (EndsWith(line, "\r")) line.pop_back();
  return TrimRightSpaces(line);
}

bool IsHeader(const std::string& line) {
  return StartsWith(line, "[") && EndsWith(line, "]");
}

}  // namespace

template <typename Value>
bool OrderedMap<Value>::Matches(const std::string& stored, const std::string& key,
                                bool exact) const {
  return exact ? stored == key : EqualIgnoringCase(stored, key);
}

template <typename Value>
void OrderedMap<Value>::Set(const std::string& key, Value value) {
  for (auto& entry : entries_) {
    if (Matches(entry.first, key, true)) {
      entry.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(key, std::move(value));
}

template <typename Value>
const Value* OrderedMap<Value>::Find(const std::string& key) const {
  // An exact match wins over one that differs in case only.
  for (const auto& entry : entries_) {
    if (Matches(entry.first, key, true)) return &entry.second;
  }
  if (case_insensitive_) {
    for (const auto& entry : entries_) {
      if (Matches(entry.first, key, false)) return &entry.second;
    }
  }
  return nullptr;
}

template <typename Value>
Value* OrderedMap<Value>::Find(const std::string& key) {
  return const_cast<Value*>(std::as_const(*this).Find(key));
}

// The member templates are defined only here, so another value type needs its own instantiation or
// it will not link.
template class OrderedMap<std::string>;
template class OrderedMap<IniSection>;

std::optional<IniFile> ParseIni(std::string text) {
  if (IsEmpty(text)) return std::nullopt;
  IniFile ini;
  IniSection* section = nullptr;
  for (const std::string& raw : Split(text, '\n')) {
    std::optional<std::string> line = CleanLine(raw);
    if (!line || IsEmpty(*line)) continue;
    if (IsHeader(*line)) {
      // One character cannot be both brackets, so the length is at least 2 and the subtraction
      // cannot wrap.
      const std::string name = line->substr(1, line->size() - 2);
      // A repeated section name replaces the earlier section with an empty one, dropping its keys.
      // The pointer is fetched anew because Set may have moved the sections in memory.
      ini.Set(name, IniSection());
      section = ini.Find(name);
      continue;
    }
    std::size_t equals = line->find('=');
    if (section == nullptr || equals == std::string::npos) continue;
    // Only the first '=' splits: env_1=LIB=/x gives the key env_1 and the value LIB=/x.
    section->Set(TrimRightSpaces(line->substr(0, equals)), TrimLeft(line->substr(equals + 1)));
  }
  return ini;
}

std::optional<IniFile> INIREAD(const std::string& path) {
  return ParseIni(ReadWholeFile(path));
}

}  // namespace tolvex
