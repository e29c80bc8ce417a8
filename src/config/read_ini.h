// Loading tolvex.ini: the settings, the registries and tool discovery.
#pragma once

#include <string>

namespace tolvex {

struct Context;
struct IniLocation;

// Loads `name` as it is when absolute; else finds it in the current
// directory, then in the program's (or the user's: config/ini_location.h).
// False when the run stops: a file too large to be a configuration (it
// stays as it is), or a section it refuses.
bool READINI(Context& ctx, const std::string& name);
// Everything READINI does once the place is known: `path` becomes cIniPath,
// and is read (and announced) when `exists`.
bool LoadIni(Context& ctx, const std::string& path, bool exists);
// The same for a file read in one place and written back in another.
bool LoadIni(Context& ctx, const IniLocation& location);
void FINDHARBOUR(Context& ctx);

}  // namespace tolvex
