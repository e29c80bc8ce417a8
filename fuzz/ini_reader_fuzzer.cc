// Any bytes as a configuration file: the reader must neither crash nor hang.
// It gives nothing exactly for an empty text, stores every name once (exact
// match), and after the switch to case-insensitive lookups finds every name
// written in upper or lower case.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "config/ini_reader.h"
#include "util/strings.h"

namespace {

template <typename Value>
std::vector<std::string> Keys(const tolvex::OrderedMap<Value>& map) {
  std::vector<std::string> keys;
  for (const auto& entry : map.Entries()) keys.push_back(entry.first);
  return keys;
}

template <typename Value>
void CheckMap(tolvex::OrderedMap<Value>& map) {
  std::vector<std::string> keys = Keys(map);
  if (std::set<std::string>(keys.begin(), keys.end()).size() != keys.size()) std::abort();
  map.SetCaseInsensitive();
  for (const std::string& key : keys) {
    if (!map.Find(tolvex::Upper(key)) || !map.Find(tolvex::Lower(key))) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::optional<tolvex::IniFile> ini = tolvex::ParseIni(text);
  if (ini.has_value() == tolvex::IsEmpty(text)) std::abort();
  if (!ini) return 0;
  CheckMap(*ini);
  for (const std::string& name : Keys(*ini)) CheckMap(*ini->Find(name));
  return 0;
}
