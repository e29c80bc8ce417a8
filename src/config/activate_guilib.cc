#include "config/activate_guilib.h"

#include "config/context.h"
#include "process/environment_variables.h"
#include "toolchain/guilib.h"
#include "util/strings.h"

namespace tolvex {

namespace {

// At load an empty include or library directory lies below the root.
void DeriveFromRoot(Settings& settings) {
  if (IsEmpty(settings.cGuiPath)) return;
  const std::string root = settings.cGuiPath + settings.platform.cSep;
  if (IsEmpty(settings.cGuiIncPath)) settings.cGuiIncPath = root + "include";
  if (IsEmpty(settings.cGuiLibPath)) settings.cGuiLibPath = root + "lib";
}

}  // namespace

void ActivateGuilib(Context& ctx, const HGuilib& lib, bool at_load) {
  Settings& settings = ctx.settings;
  settings.cGuiId = lib.id;
  // In this order, so that messages about missing variables come root first.
  settings.cGuiPath = ENVVARSTRAN(ctx, lib.cPath);
  settings.cGuiIncPath = ENVVARSTRAN(ctx, lib.cPathInc);
  settings.cGuiLibPath = ENVVARSTRAN(ctx, lib.cPathLib);
  settings.cGuiLibs = lib.cLibs;
  if (at_load) DeriveFromRoot(settings);
}

}  // namespace tolvex
