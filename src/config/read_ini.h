// Loading tolvex.ini: the settings, the registries and tool discovery.
#pragma once

#include <string>

namespace tolvex {

struct Context;

// Finds `name` in the current directory, then in the program's, and loads it.
void READINI(Context& ctx, const std::string& name);
// Everything READINI does once the place is known: `path` becomes cIniPath,
// and is read (and announced) when `exists`.
void LoadIni(Context& ctx, const std::string& path, bool exists);
void FINDHARBOUR(Context& ctx);

}  // namespace tolvex
