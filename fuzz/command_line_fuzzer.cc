// Any arguments (the input cut at NUL bytes) through the option and file
// passes of the command line, in a directory with a few sources and a
// project file: no crash, no hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/context.h"
#include "driver/command_line.h"
#include "util/strings.h"
#include "util/temp_dir.h"

namespace {

using tolvex::testing::TempDir;

const TempDir& PreparedDirectory() {
  static const TempDir dir;
  static const bool written = [] {
    for (const char* name : {"a.prg", "b.c", "main.wdprj", "main.prg", "src/x.prg", ".wdprj"}) {
      dir.Write(name, "");
    }
    return true;
  }();
  (void)written;
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TempDir& dir = PreparedDirectory();
  tolvex::testing::ChangeDir inside(dir.dir());

  tolvex::CapturedConsole console;
  tolvex::Context ctx(tolvex::Platform::Host(), console);
  ctx.compilers.New("bcc", "", ctx.settings.cHrbPath);
  ctx.compilers.New("gcc", "", ctx.settings.cHrbPath);
  ctx.guilibs.New("wendix");

  tolvex::CommandLine cl;
  cl.arguments = tolvex::Split(std::string(reinterpret_cast<const char*>(data), size), '\0');
  if (tolvex::ApplyOptions(ctx, cl)) (void)tolvex::CollectFiles(ctx, cl);
  (void)tolvex::UsageText(ctx.settings);
  return 0;
}
