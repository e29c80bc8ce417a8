// The INI reader: text of a configuration file into ordered sections.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolvex {

// An ordered map that keeps insertion order, replaces values in place, and
// can be switched to case-insensitive lookups.
template <typename Value>
class OrderedMap {
 public:
  // Stores under `key`; an existing key (exact match) keeps its position.
  void Set(const std::string& key, Value value);
  const Value* Find(const std::string& key) const;
  Value* Find(const std::string& key);
  bool Empty() const { return entries_.empty(); }
  void SetCaseInsensitive() { case_insensitive_ = true; }
  const std::vector<std::pair<std::string, Value>>& Entries() const { return entries_; }

 private:
  bool Matches(const std::string& stored, const std::string& key, bool exact) const;

  std::vector<std::pair<std::string, Value>> entries_;
  bool case_insensitive_ = false;
};

using IniSection = OrderedMap<std::string>;
using IniFile = OrderedMap<IniSection>;

// Parses the file at `path`; nullopt when it is missing, unreadable, empty or
// only white space.
std::optional<IniFile> INIREAD(const std::string& path);
// The same on a text already read.
std::optional<IniFile> ParseIni(std::string text);

}  // namespace tolvex
