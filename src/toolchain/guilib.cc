/*
 * Creates and finds GUI library records by exact id; New accepts a repeated id, and FindById then
 * returns the earliest record, since aList keeps creation order.
 */
#include "toolchain/guilib.h"

namespace tolvex {

namespace {

const char kWendixId[] = "wendix";
const char kWendixLibs[] = "wendix wdmarkup wdutil";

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

}  // namespace tolvex
