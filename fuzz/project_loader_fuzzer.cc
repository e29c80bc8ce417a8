// Any text as a project file, read in a scratch directory that holds a few
// include files (one includes itself, two include each other) and sources.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/context.h"
#include "project/project.h"

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool PrepareScratchDirectory() {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "tolvex-fuzz-project";
  fs::create_directories(dir / "src");
  WriteFile(dir / "self.inc", "a.c\n@self.inc\n");
  WriteFile(dir / "ping.inc", "{unix}b.c\n@pong.inc\n");
  WriteFile(dir / "pong.inc", "$V=1\n@ping.inc\n");
  WriteFile(dir / "opts.inc", "cflags=-O2\n\n:project\nx.c\n");
  WriteFile(dir / "src" / "a.c", "");
  WriteFile(dir / "src" / "b.prg", "");
  fs::current_path(dir);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = PrepareScratchDirectory();
  (void)ready;

  tolvex::CapturedConsole console;
  tolvex::Context ctx(tolvex::Platform::Host(), console);
  ctx.compilers.New("gcc", "", ctx.settings).cPath = "/usr/bin";
  ctx.compilers.New("mingw", "", ctx.settings);
  ctx.guilibs.New("wendix");

  std::string text(reinterpret_cast<const char*>(data), size);
  text += "\n";  // a text with a line feed is read as the project's lines
  tolvex::Keywords keywords = {"debug", ""};
  (void)tolvex::WdProject::Open(ctx, tolvex::ProjectSource(text), nullptr, keywords, {}, nullptr);
  return 0;
}
