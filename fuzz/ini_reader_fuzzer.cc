// Any bytes as a configuration file: the reader must neither crash nor hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/ini_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::optional<tolvex::IniFile> ini = tolvex::ParseIni(text);
  if (ini) {
    ini->SetCaseInsensitive();
    for (const std::string& name : ini->Keys()) {
      tolvex::IniSection* section = ini->Find(name);
      if (!section) continue;
      section->SetCaseInsensitive();
      for (const std::string& key : section->Keys()) (void)section->Find(key);
    }
  }
  return 0;
}
