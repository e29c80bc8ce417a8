#include "config/write_ini.h"

#include "config/compiler_keys.h"
#include "config/context.h"
#include "config/ini_location.h"
#include "os/os.h"
#include "process/messages.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

namespace {

// A value counts as a change when the file did not give it and it is not
// empty; the change is marked so that it is counted once.
bool MarkIfNew(bool& given, const std::string& value) {
  if (given || IsEmpty(value)) return false;
  given = true;
  return true;
}

// A compiler's Harbour library directory follows from the Harbour root.
bool FollowsHarbourRoot(const CompilerKey& known) {
  return known.field == &HCompiler::cPathHrbLib;
}

// A value that follows from a root that is not saved is not saved either:
// it neither counts as a change nor is written (its key is, empty, so that
// the next run derives it again).
bool Unsaved(const Settings& settings, bool given) {
  return settings.lHrbPathUnsaved && !given;
}

bool CompilerChanged(const Settings& settings, HCompiler& comp) {
  for (const CompilerKey& known : CompilerKeys()) {
    if (FollowsHarbourRoot(known) && Unsaved(settings, comp.*known.given)) continue;
    if (MarkIfNew(comp.*known.given, comp.*known.field)) return true;
  }
  return false;
}

// Collects the lines of the file, each ended by the platform line end.
class IniWriter {
 public:
  explicit IniWriter(const std::string& line_end) : line_end_(line_end) {}

  void Line(const std::string& text) { text_ += text + line_end_; }
  void Pair(const std::string& key, const std::string& value) { Line(key + "=" + value); }
  // "[NAME]" for the first section of a kind, "[NAME_n]" for the others.
  void Header(const std::string& name, std::size_t n) {
    Line("[" + name + (n == 1 ? std::string() : "_" + std::to_string(n)) + "]");
  }
  const std::string& text() const { return text_; }

 private:
  const std::string& line_end_;
  std::string text_;
};

// The value, or "" for one that follows from a root that is not saved.
const std::string& Saved(const Settings& settings, bool given, const std::string& value) {
  static const std::string kNone;
  return Unsaved(settings, given) ? kNone : value;
}

void WriteHarbour(IniWriter& out, const Settings& settings) {
  out.Line("[HARBOUR]");
  out.Pair("harbour_path", Saved(settings, settings.lHrbPathIni, settings.cHrbPath));
  out.Pair("harbour_bin_path", Saved(settings, settings.lHrbBinPathIni, settings.cHrbBinPath));
  out.Pair("harbour_include_path",
           Saved(settings, settings.lHrbIncPathIni, settings.cHrbIncPath));
  out.Pair("def_flags", settings.cHrbDefFlags);
  out.Pair("libs", settings.cHrbLibs);
  if (settings.lPlainC) out.Pair("plain_c", "on");
  out.Line("");
}

void WriteGuilib(IniWriter& out, const HGuilib& lib, std::size_t n) {
  out.Header("GUILIB", n);
  out.Pair("id", lib.id);
  out.Pair("path", lib.cPath);
  out.Pair("inc_path", lib.cPathInc);
  out.Pair("lib_path", lib.cPathLib);
  out.Pair("libs", lib.cLibs);
  out.Line("");
}

void WriteCompiler(IniWriter& out, const Settings& settings, const HCompiler& comp,
                   std::size_t n) {
  out.Header("C_COMPILER", n);
  out.Pair("id", comp.id);
  out.Pair("family", comp.family);
  for (const CompilerKey& known : CompilerKeys()) {
    const std::string& value = FollowsHarbourRoot(known)
                                   ? Saved(settings, comp.*known.given, comp.*known.field)
                                   : comp.*known.field;
    if (known.write == CompilerKey::Write::kAlways || !IsEmpty(value)) out.Pair(known.key, value);
  }
  for (std::size_t k = 0; k < comp.aEnv.size(); ++k) {
    const auto& [name, value] = comp.aEnv[k];
    out.Pair("env_" + std::to_string(k + 1), name + "=" + value);
  }
  out.Line("");
}

void WriteView(IniWriter& out, const Settings& settings) {
  out.Line("[VIEW]");
  out.Pair("font", settings.cViewFont);
  out.Pair("progressbar", settings.lViewProgress ? "On" : "");
  out.Pair("extview", settings.cViewExt);
  out.Line("");
}

// The user's directory for tolvex.ini is made when its file is first
// written; no other directory is.
void MakeUserConfigDirectory(const Context& ctx) {
  const std::string dir = UserConfigDirectory(ctx.platform());
  if (dir.empty() || !StartsWith(ctx.settings.cIniPath, dir)) return;
  os::MakeDirectories(DROPSLASH(FileDirectory(ctx.settings.cIniPath)));
}

}  // namespace

bool ISINIDATACHANGED(Context& ctx) {
  Settings& settings = ctx.settings;
  if (!settings.lHrbPathUnsaved &&
      (MarkIfNew(settings.lHrbPathIni, settings.cHrbPath) ||
       MarkIfNew(settings.lHrbBinPathIni, settings.cHrbBinPath) ||
       MarkIfNew(settings.lHrbIncPathIni, settings.cHrbIncPath))) {
    return true;
  }
  if (MarkIfNew(settings.lGuiPathIni, settings.cGuiPath)) return true;
  for (const auto& comp : ctx.compilers.aList) {
    if (CompilerChanged(settings, *comp)) return true;
  }
  return false;
}

std::string IniText(const Context& ctx) {
  IniWriter out(ctx.platform().cLineEnd);
  WriteHarbour(out, ctx.settings);
  for (std::size_t i = 0; i < ctx.guilibs.aList.size(); ++i) {
    WriteGuilib(out, *ctx.guilibs.aList[i], i + 1);
  }
  for (std::size_t i = 0; i < ctx.compilers.aList.size(); ++i) {
    WriteCompiler(out, ctx.settings, *ctx.compilers.aList[i], i + 1);
  }
  WriteView(out, ctx.settings);
  return out.text();
}

void WRITEINI(Context& ctx) {
  std::string text = IniText(ctx);
  MSGINFO(ctx, "Update options in " + ctx.settings.cIniPath + ctx.platform().cLineEnd);
  MakeUserConfigDirectory(ctx);
  // A link stays a link: the file it points to is the configuration.
  if (!os::ReplaceFileContent(ctx.settings.cIniPath, text, os::AtLink::kReplaceTarget)) {
    MSGSTOP(ctx, "Error. Can't write " + ctx.settings.cIniPath + ctx.platform().cLineEnd);
  }
}

}  // namespace tolvex
