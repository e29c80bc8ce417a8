#include "toolchain/guilib.h"

#include "config/context.h"
#include "project/variables.h"
#include "util/strings.h"

namespace tolvex {

namespace {

const char kWendixId[] = "wendix";
const char kWendixLibs[] = "wendix wdmarkup wdutil";

// At load an empty include or library directory lies below the root.
void DeriveFromRoot(Settings& settings) {
  if (IsEmpty(settings.cGuiPath)) return;
  const std::string root = settings.cGuiPath + settings.platform.cSep;
  if (IsEmpty(settings.cGuiIncPath)) settings.cGuiIncPath = root + "include";
  if (IsEmpty(settings.cGuiLibPath)) settings.cGuiLibPath = root + "lib";
}

}  // namespace

HGuilib& GuilibRegistry::New(const std::string& id) {
  auto lib = std::make_unique<HGuilib>();
  lib->id = id;
  if (id == kWendixId) lib->cLibs = kWendixLibs;
  aList.push_back(std::move(lib));
  return *aList.back();
}

HGuilib* GuilibRegistry::FindById(const std::string& id) const {
  for (const auto& lib : aList) {
    if (lib->id == id) return lib.get();
  }
  return nullptr;
}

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
