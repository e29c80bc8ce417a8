// Any text as a project, read in a scratch directory that holds include
// files (one includes itself, two include each other, one reaches itself
// through "..", two nest sub-projects, one fans out into a thousand lines)
// and a few sources. The text is loaded three ways: as a project text, as a
// list of lines and as a project file (with the rules of Windows). The first
// two must give the same project and the same messages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/context.h"
#include "project/project.h"
#include "util/temp_dir.h"

namespace {

using tolvex::testing::TempDir;

// fan0.inc includes fan1.inc eight times, which includes fan2.inc eight
// times, which holds 16 source lines: 1024 lines from 72 includes.
void WriteFanOut(const TempDir& dir) {
  std::string fan0, fan1, fan2;
  for (int i = 0; i < 8; ++i) fan0 += "@fan1.inc\n";
  for (int i = 0; i < 8; ++i) fan1 += "@fan2.inc\n";
  for (int i = 0; i < 16; ++i) fan2 += "x" + std::to_string(i) + ".c\n";
  dir.Write("fan0.inc", fan0);
  dir.Write("fan1.inc", fan1);
  dir.Write("fan2.inc", fan2);
}

const TempDir& PreparedDirectory() {
  static const TempDir dir;
  static const bool written = [] {
    dir.Write("self.inc", "a.c\n@self.inc\n");
    dir.Write("ping.inc", "{unix}b.c\n@pong.inc\n");
    dir.Write("pong.inc", "$V=1\n@ping.inc\n");
    dir.Write("opts.inc", "cflags=-O2 $V\n\n:project\nx.c\n");
    dir.Write("nest.inc", "{debug}{debug}:project\nn.c\n@nest2.inc\n");
    dir.Write("nest2.inc", "{gcc}{gcc}:project\n@nest.inc\n");
    dir.Write("up/back.inc", "@../self.inc\n@./../up/back.inc\n");
    dir.Write("src/a.c", "");
    dir.Write("src/b.prg", "");
    dir.Write("src/c.c", "");
    WriteFanOut(dir);
    return true;
  }();
  (void)written;
  return dir;
}

void Describe(const tolvex::WdProject& prj, std::string& out) {
  out += "[" + std::to_string(prj.aFiles.size()) + " " + prj.cFlagsPrg + "|" + prj.cFlagsC +
         "|" + prj.cLibsDop + "|" + prj.cObjPath + "|" + prj.cOutName +
         (prj.lLib ? " lib" : "") + (prj.lHarbour ? " hb" : "") + "\n";
  for (const tolvex::FileEntry& entry : prj.aFiles) {
    out += entry.path + " " + entry.flags.value_or("(none)") + "\n";
  }
  for (const auto& sub : prj.aProjects) Describe(*sub, out);
  out += "]";
}

// Loads `source` in a run of its own; what it printed and what it built.
std::string Load(const tolvex::ProjectSource& source,
                 const tolvex::Platform& platform = tolvex::Platform::Host()) {
  tolvex::CapturedConsole console;
  tolvex::Context ctx(platform, console);
  ctx.compilers.New("gcc", "", ctx.settings.cHrbPath).cPath = "/usr/bin";
  ctx.compilers.New("mingw", "", ctx.settings.cHrbPath);
  ctx.guilibs.New("wendix").cPath = "%TVXG%/w";
  tolvex::Keywords keywords = {"debug", ""};
  std::unique_ptr<tolvex::WdProject> prj =
      tolvex::WdProject::Open(ctx, source, nullptr, keywords, {{"cmd.prg", "-b"}}, nullptr);
  std::string outcome = console.text + (prj ? "\n" : "\nfailed\n");
  if (prj) Describe(*prj, outcome);
  return outcome;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TempDir& dir = PreparedDirectory();
  tolvex::testing::ChangeDir inside(dir.dir());

  // A text with a line feed is read as the project's lines.
  std::string text(reinterpret_cast<const char*>(data), size);
  text += "\n";
  if (Load(text) != Load(LinesOf(text))) std::abort();

  dir.Write("input.wdprj", text);
  (void)Load(std::string("input.wdprj"), tolvex::Platform::Windows());
  return 0;
}
