// Any text as a response file. The splitter must give the text back when its
// pieces are joined with single spaces (up to where the list ends), and no
// piece may be empty. Then the first pass of the command line expands the
// text as a file "a.rsp" beside "b.rsp", which names itself and a.rsp: the
// pass must end, whatever the files say of each other.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/context.h"
#include "driver/command_line.h"
#include "util/strings.h"
#include "util/temp_dir.h"

namespace {

using tolvex::testing::TempDir;

void CheckSplit(std::string_view text) {
  std::vector<std::string> pieces = tolvex::SplitResponseText(text);
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (tolvex::IsEmpty(pieces[i])) std::abort();
    if (i > 0) joined += ' ';
    joined += pieces[i];
  }
  if (text.substr(0, joined.size()) != joined) std::abort();
}

const TempDir& PreparedDirectory() {
  static const TempDir dir;
  static const bool written = [] {
    dir.Write("b.rsp", "-q @b.rsp @a.rsp -{k}\n");
    dir.Write("sub/c.rsp", "\"-pfx y\" @sub/c.rsp\n");
    return true;
  }();
  (void)written;
  return dir;
}

void CheckExpansion(std::string_view text) {
  const TempDir& dir = PreparedDirectory();
  tolvex::testing::ChangeDir inside(dir.dir());
  dir.Write("a.rsp", std::string(text));

  tolvex::CapturedConsole console;
  tolvex::Context ctx(tolvex::Platform::Host(), console);
  tolvex::CommandLine cl;
  cl.arguments = {"@a.rsp", "x.prg"};
  (void)tolvex::ExpandArguments(ctx, cl);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckSplit(text);
  CheckExpansion(text);
  return 0;
}
