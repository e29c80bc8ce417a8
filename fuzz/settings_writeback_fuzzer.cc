// Any text as tolvex.ini, loaded twice on a machine where nothing is found:
// the first load may write the file back, the second must read what was
// written to the same registries and write nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/context.h"
#include "config/read_ini.h"
#include "os/os.h"
#include "util/temp_dir.h"

namespace {

using tolvex::testing::TempDir;

const TempDir& PreparedDirectory() {
  static const TempDir dir;
  static const bool ready = [] {
    // No Harbour, no compiler and no Microsoft environment to discover.
    for (const char* name : {"HB_PATH", "HB_ROOT", "LIBPATH", "LIB", "INCLUDE"}) {
      tolvex::os::UnsetEnv(name);
    }
    dir.MakeDir("empty");
    tolvex::os::SetEnv("PATH", dir.Path("empty"));
    return true;
  }();
  (void)ready;
  return dir;
}

// A line loses one trailing CR when it is read, so a value that ends in CRs
// loses one on every round trip; the rest must come back as written.
std::string WithoutTrailingCrs(std::string text) {
  while (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

struct Loaded {
  std::string console;
  std::vector<std::string> compilers;  // id and family of each, in order
  std::vector<std::string> guilibs;
};

Loaded Load(const std::string& path) {
  tolvex::CapturedConsole console;
  tolvex::Context ctx(tolvex::Platform::Host(), console);
  tolvex::LoadIni(ctx, path, true);
  Loaded loaded{console.text, {}, {}};
  for (const auto& comp : ctx.compilers.aList) {
    loaded.compilers.push_back(WithoutTrailingCrs(comp->id) + "\n" + comp->family);
  }
  for (const auto& lib : ctx.guilibs.aList) loaded.guilibs.push_back(WithoutTrailingCrs(lib->id));
  return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TempDir& dir = PreparedDirectory();
  const std::string path = dir.Path("tolvex.ini");
  dir.Write("tolvex.ini", std::string(reinterpret_cast<const char*>(data), size));

  const Loaded first = Load(path);
  const Loaded second = Load(path);
  if (second.console.find("Update options in ") != std::string::npos) std::abort();
  if (second.compilers != first.compilers || second.guilibs != first.guilibs) std::abort();
  return 0;
}
