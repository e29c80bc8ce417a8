// A context with two compilers and two GUI libraries for loading project
// texts in-process, and a compact form of a project's files for comparing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/context.h"
#include "project/project.h"

namespace tolvex::testing {

class Loader {
 public:
  explicit Loader(const Platform& platform = Platform::Windows()) : ctx(platform, console) {
    ctx.compilers.New("bcc", "bcc", ctx.settings.cHrbPath).cPath = "C:\\bcc";
    ctx.compilers.New("mingw", "mingw", ctx.settings.cHrbPath).cPath = "C:\\mingw";
    ctx.guilibs.New("wendix").cPath = "C:\\wx";
    ctx.guilibs.New("other").cPath = "C:\\other";
  }

  // Loads the lines with the compiler of that id passed in ("" for none).
  std::unique_ptr<WdProject> Open(const std::vector<std::string>& lines,
                                  const std::string& compiler = "bcc",
                                  const Keywords& keywords = {"debug"},
                                  const FileList& files = {}) {
    return WdProject::Open(ctx, ProjectSource(lines), Compiler(compiler), keywords, files,
                           nullptr);
  }

  // Loads a project text (with line feeds) or file, with no keywords.
  std::unique_ptr<WdProject> OpenSource(const std::string& text_or_name,
                                        const std::string& compiler = "") {
    return WdProject::Open(ctx, ProjectSource(text_or_name), Compiler(compiler), {}, {},
                           nullptr);
  }

  HCompiler* Compiler(const std::string& id) const {
    return id.empty() ? nullptr : ctx.compilers.FindById(id);
  }

  // What the loader printed after the "User params" line.
  std::string Messages(const std::string& keywords = "{\"debug\"}") const {
    std::string prefix = ctx.platform().cLineEnd + "User params: " + keywords +
                         ctx.platform().cLineEnd;
    if (console.text.rfind(prefix, 0) != 0) return "(no User params) " + console.text;
    return console.text.substr(prefix.size());
  }

  CapturedConsole console;
  Context ctx;
};

// "a.c; b.c [-O2]; c.c []": the entries, with their flags where they have any.
inline std::string Files(const WdProject& prj) {
  std::string out;
  for (const FileEntry& entry : prj.aFiles) {
    if (!out.empty()) out += "; ";
    out += entry.path;
    if (entry.flags) out += " [" + *entry.flags + "]";
  }
  return out;
}

}  // namespace tolvex::testing
