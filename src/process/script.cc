#include "process/script.h"

#include "config/context.h"
#include "os/os.h"
#include "process/messages.h"
#include "util/strings.h"

namespace tolvex {

namespace {

// A single-quoted shell word; a quote inside is closed, escaped, reopened.
std::string ShellQuoted(std::string_view value) {
  return "'" + ReplaceAll(value, "'", "'\\''") + "'";
}

}  // namespace

std::string ScriptFileName(const Platform& platform) {
  return platform.lUnix ? "_wdprj.sh" : "_wdprj.bat";
}

void CREATESCR(Context& ctx, std::string_view line) {
  Settings& settings = ctx.settings;
  if (!IsEmpty(line)) {
    settings.cScript.append(line);
    settings.cScript += ctx.platform().cLineEnd;
    return;
  }
  const std::string file = ScriptFileName(ctx.platform());
  // The script is all that this mode makes: a failed write is an error.
  if (!os::WriteFile(file, settings.cScript)) {
    MSGSTOP(ctx, "Error. Can't create " + file);
    ctx.failed = true;
    return;
  }
  if (ctx.platform().lUnix) os::AddOwnerExecute(file);
}

std::string ScriptSetLine(const Platform& platform, std::string_view name,
                          std::string_view value) {
  if (platform.lUnix) return "export " + std::string(name) + "=" + ShellQuoted(value);
  return "set " + std::string(name) + "=" + std::string(value);
}

void ScriptSetVariable(Context& ctx, std::string_view name, std::string_view value) {
  CREATESCR(ctx, ScriptSetLine(ctx.platform(), name, value));
}

std::string ScriptMakeDirectoryLine(const Platform& platform, std::string_view word) {
  if (platform.lUnix) return "mkdir -p " + std::string(word);
  return "if not exist " + std::string(word) + " mkdir " + std::string(word);
}

std::string ScriptVariableReference(const Platform& platform, std::string_view name) {
  if (!platform.lUnix) return "%" + std::string(name) + "%";
  return name.empty() ? "$" : "${" + std::string(name) + "}";
}

}  // namespace tolvex
