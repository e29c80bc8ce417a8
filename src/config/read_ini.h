// Loading tolvex.ini: the settings, the registries and tool discovery.
#pragma once

#include <string>

namespace tolvex {

struct Context;

void READINI(Context& ctx, const std::string& name);
void FINDHARBOUR(Context& ctx);

}  // namespace tolvex
