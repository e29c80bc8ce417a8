#include "config/read_ini.h"

#include <optional>
#include <vector>

#include "config/activate_guilib.h"
#include "config/compiler_keys.h"
#include "config/context.h"
#include "config/ini_location.h"
#include "config/ini_reader.h"
#include "config/write_ini.h"
#include "os/os.h"
#include "process/messages.h"
#include "toolchain/compiler.h"
#include "toolchain/guilib.h"
#include "util/paths.h"
#include "util/strings.h"

namespace tolvex {

namespace {

using Form = CompilerKey::Form;

// The value of `key` when it is present and not empty; empty values count
// as absent everywhere in the configuration.
const std::string* Given(const IniSection& section, const std::string& key) {
  const std::string* value = section.Find(key);
  return (value == nullptr || IsEmpty(*value)) ? nullptr : value;
}

std::string Shaped(const std::string& value, Form form) {
  return form == Form::kDropSlash ? DROPSLASH(value) : value;
}

// Copies a given value into `field`; answers whether there was one.
bool Take(const IniSection& section, const std::string& key, std::string& field,
          Form form = Form::kAsWritten) {
  const std::string* value = Given(section, key);
  if (value == nullptr) return false;
  field = Shaped(*value, form);
  return true;
}

// The same, and marks the value as coming from the file.
void TakeGiven(const IniSection& section, const std::string& key, std::string& field,
               bool& given, Form form = Form::kAsWritten) {
  if (Take(section, key, field, form)) given = true;
}

// --- The directories of PATH ---------------------------------------------

std::vector<std::string> PathDirectories(const Platform& platform) {
  return Split(os::GetEnv("PATH"), platform.cPathListSep);
}

// The first directory of the list that holds `exe`, without its trailing
// separator.
std::optional<std::string> FindOnPath(const std::vector<std::string>& dirs,
                                      const std::string& exe, const Platform& platform) {
  for (const std::string& entry : dirs) {
    std::string dir = DROPSLASH(entry);
    if (os::FileExists(dir + platform.cSep + exe)) return dir;
  }
  return std::nullopt;
}

// --- Sections of the file --------------------------------------------------

void ApplyHarbour(Settings& settings, const IniSection& section) {
  TakeGiven(section, "harbour_path", settings.cHrbPath, settings.lHrbPathIni,
            Form::kDropSlash);
  TakeGiven(section, "harbour_bin_path", settings.cHrbBinPath, settings.lHrbBinPathIni,
            Form::kDropSlash);
  TakeGiven(section, "harbour_include_path", settings.cHrbIncPath, settings.lHrbIncPathIni,
            Form::kDropSlash);
  Take(section, "def_flags", settings.cHrbDefFlags);
  Take(section, "libs", settings.cHrbLibs);
  if (const std::string* plain_c = Given(section, "plain_c")) {
    settings.lPlainC = Lower(*plain_c) == "on";
  }
}

void RegisterGuilib(Context& ctx, const IniSection& section) {
  const std::string* id = Given(section, "id");
  if (id == nullptr) return;
  HGuilib& lib = ctx.guilibs.New(*id);
  TakeGiven(section, "path", lib.cPath, ctx.settings.lGuiPathIni, Form::kDropSlash);
  Take(section, "inc_path", lib.cPathInc, Form::kDropSlash);
  Take(section, "lib_path", lib.cPathLib, Form::kDropSlash);
  Take(section, "libs", lib.cLibs);
}

// An "env_" value "NAME=text" becomes the pair (NAME, text); without "=" it
// gives nothing.
void AddEnvPair(HCompiler& comp, const std::string& value) {
  std::size_t equals = value.find('=');
  if (equals == std::string::npos) return;
  comp.aEnv.emplace_back(value.substr(0, equals), value.substr(equals + 1));
}

void ApplyCompilerKey(HCompiler& comp, const std::string& key, const std::string& value) {
  if (IsEmpty(value)) return;
  if (StartsWith(key, "env_")) {
    AddEnvPair(comp, value);
    return;
  }
  for (const CompilerKey& known : CompilerKeys()) {
    if (key == known.key) {
      comp.*known.field = Shaped(value, known.form);
      comp.*known.given = true;
      return;
    }
  }
}

// A tool prefix names tools that only the gcc families have.
bool RefuseToolPrefix(Context& ctx, const std::string& name, const HCompiler& comp) {
  const std::string family = IsEmpty(comp.family) ? "no" : "the " + comp.family;
  MSGSTOP(ctx,
          "tool_prefix in [" + name + "] (id " + comp.id + "): a compiler of " + family +
              " family cannot take a tool prefix; only the mingw and gcc families can",
          ctx.settings.cIniPath);
  return false;
}

bool RegisterCompiler(Context& ctx, const std::string& name, const IniSection& section) {
  const std::string* id = Given(section, "id");
  if (id == nullptr) return true;
  const std::string* family = Given(section, "family");
  HCompiler& comp = ctx.compilers.New(*id, family ? *family : std::string(), ctx.settings.cHrbPath);
  for (const auto& [key, value] : section.Entries()) ApplyCompilerKey(comp, key, value);
  if (!IsEmpty(comp.cToolPrefix) && !TakesToolPrefix(comp.family)) {
    return RefuseToolPrefix(ctx, name, comp);
  }
  UseToolPrefix(comp, ctx.settings.platform, ctx.settings.cHrbPath);
  return true;
}

void ApplyView(Settings& settings, const IniSection& section) {
  Take(section, "font", settings.cViewFont);
  if (const std::string* progress = Given(section, "progressbar")) {
    settings.lViewProgress = Lower(*progress) == "on";
  }
  Take(section, "extview", settings.cViewExt);
}

// Sections other than HARBOUR, in the order of the file; their names are
// matched exactly, their keys mostly without regard to case. False when the
// section is refused.
bool ApplySection(Context& ctx, const std::string& name, IniSection section) {
  if (section.Empty()) return true;
  section.SetCaseInsensitive();
  if (StartsWith(name, "GUILIB")) {
    RegisterGuilib(ctx, section);
  } else if (StartsWith(name, "C_COMPILER")) {
    return RegisterCompiler(ctx, name, section);
  } else if (name == "VIEW") {
    ApplyView(ctx.settings, section);
  }
  return true;
}

bool ApplyFile(Context& ctx, IniFile& ini) {
  ini.SetCaseInsensitive();
  if (const IniSection* found = ini.Find("HARBOUR"); found && !found->Empty()) {
    IniSection harbour = *found;
    harbour.SetCaseInsensitive();
    ApplyHarbour(ctx.settings, harbour);
  }
  FINDHARBOUR(ctx);
  for (const auto& [name, section] : ini.Entries()) {
    if (!ApplySection(ctx, name, section)) return false;
  }
  return true;
}

// --- Defaults and discovery ----------------------------------------------------

// The root's "include", or its "include/harbour" where `make install` puts
// the headers under /usr and /usr/local: the one that holds hbsetup.ch.
std::string HarbourIncludeDirectory(const std::string& root, char sep) {
  const std::string include = root + "include";
  const std::string nested = include + sep + "harbour";
  if (!os::FileExists(include + sep + "hbsetup.ch") &&
      os::FileExists(nested + sep + "hbsetup.ch")) {
    return nested;
  }
  return include;
}

void HarbourDefaults(Settings& settings) {
  if (IsEmpty(settings.cHrbPath)) return;
  const std::string root = settings.cHrbPath + settings.platform.cSep;
  if (IsEmpty(settings.cHrbBinPath)) settings.cHrbBinPath = root + "bin";
  if (IsEmpty(settings.cHrbIncPath)) {
    settings.cHrbIncPath = HarbourIncludeDirectory(root, settings.platform.cSep);
  }
  const Platform& platform = settings.platform;
  settings.lHrbPathUnsaved =
      !settings.lHrbPathIni &&
      !os::FileExists(settings.cHrbBinPath + platform.cSep + "harbour" + platform.cExeExt);
}

void ActivateFirstGuilib(Context& ctx) {
  if (ctx.guilibs.aList.empty()) ctx.guilibs.New("wendix");
  ActivateGuilib(ctx, *ctx.guilibs.aList.front(), /*at_load=*/true);
}

// Unix has none of the Windows compilers: its default is the gcc family.
void DefaultCompilers(Context& ctx) {
  if (!ctx.compilers.aList.empty()) return;
  if (ctx.settings.lUnix()) {
    ctx.compilers.New("gcc", "", ctx.settings.cHrbPath);
  } else {
    ctx.compilers.New("bcc", "", ctx.settings.cHrbPath);
    ctx.compilers.New("mingw", "", ctx.settings.cHrbPath);
  }
}

// The built-in compilers go by id; one with a tool prefix is looked for
// under its prefixed name whatever its id.
bool SearchedOnPath(const HCompiler& comp, const Platform& platform) {
  const std::string& id = comp.id;
  return !IsEmpty(comp.cToolPrefix) || id == "bcc" || id == "mingw" ||
         (platform.lUnix && id == "gcc");
}

// The Microsoft compiler is found only inside its own command prompt,
// whose environment it then keeps for its builds.
bool InMsvcEnvironment() {
  const std::string libpath = os::GetEnv("LIBPATH");
  return !IsEmpty(libpath) && libpath.find("Microsoft") != std::string::npos &&
         !IsEmpty(os::GetEnv("LIB")) && !IsEmpty(os::GetEnv("INCLUDE")) &&
         !IsEmpty(os::GetEnv("PATH"));
}

void RecordMsvcEnvironment(HCompiler& comp) {
  for (const char* name : {"PATH", "INCLUDE", "LIB", "LIBPATH"}) {
    comp.aEnv.emplace_back(name, os::GetEnv(name));
  }
}

// Fills the directories of the compilers of a known family whose directory
// the file did not give. PATH is split once, when first needed.
void DiscoverCompilers(Context& ctx) {
  const Platform& platform = ctx.platform();
  std::optional<std::vector<std::string>> dirs;
  for (const auto& comp : ctx.compilers.aList) {
    const CompilerRow* row = ToolRow(*comp);
    if (row == nullptr || !IsEmpty(comp->cPath)) continue;
    const bool msvc = comp->id == "msvc" && comp->aEnv.empty() && InMsvcEnvironment();
    if (!msvc && !SearchedOnPath(*comp, platform)) continue;
    if (!dirs) dirs = PathDirectories(platform);
    std::optional<std::string> found =
        FindOnPath(*dirs, CompilerExecutable(*comp, *row, platform), platform);
    if (!found) continue;
    comp->cPath = *found;
    if (msvc) RecordMsvcEnvironment(*comp);
  }
}

}  // namespace

bool READINI(Context& ctx, const std::string& name) {
  if (IsAbsolutePath(name, ctx.platform().lUnix)) return LoadIni(ctx, name, os::FileExists(name));
  std::string in_current = CURRPATH() + name;
  if (os::FileExists(in_current)) return LoadIni(ctx, in_current, true);
  return LoadIni(ctx, LocateIni(name, HostIniPlaces(ctx.platform())));
}

bool LoadIni(Context& ctx, const std::string& path, bool exists) {
  return LoadIni(ctx, IniLocation{exists ? path : std::string(), path});
}

bool LoadIni(Context& ctx, const IniLocation& location) {
  std::optional<IniFile> ini;
  const std::string& read = location.read;
  if (!read.empty() && IsTooLargeToRead(read)) {
    // Neither read nor written back: the run stops.
    MSGSTOP(ctx, read, kTooLargeTitle);
    return false;
  }
  if (!read.empty()) {
    ini = INIREAD(read);
    MSGINFO(ctx, "Read options from " + read + ctx.platform().cLineEnd);
  }
  ctx.settings.cIniPath = location.write;
  if (ini && !ini->Empty()) {
    if (!ApplyFile(ctx, *ini)) return false;  // refused: neither completed nor written back
  } else {
    FINDHARBOUR(ctx);
  }
  HarbourDefaults(ctx.settings);
  ActivateFirstGuilib(ctx);
  DefaultCompilers(ctx);
  DiscoverCompilers(ctx);
  if (ISINIDATACHANGED(ctx)) WRITEINI(ctx);
  return true;
}

void FINDHARBOUR(Context& ctx) {
  Settings& settings = ctx.settings;
  if (!IsEmpty(settings.cHrbPath)) return;
  // Environment values are taken as they are, trailing separator included.
  for (const char* variable : {"HB_PATH", "HB_ROOT"}) {
    settings.cHrbPath = os::GetEnv(variable);
    if (!IsEmpty(settings.cHrbPath)) return;
  }
  settings.cHrbPath.clear();
  const Platform& platform = settings.platform;
  if (std::optional<std::string> bin =
          FindOnPath(PathDirectories(platform), "harbour" + platform.cExeExt, platform)) {
    settings.cHrbBinPath = *bin;
  }
  if (IsEmpty(settings.cHrbBinPath)) return;
  std::size_t bin_at = settings.cHrbBinPath.find(std::string(1, platform.cSep) + "bin");
  if (bin_at != std::string::npos) settings.cHrbPath = settings.cHrbBinPath.substr(0, bin_at);
}

}  // namespace tolvex
