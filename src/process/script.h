// The build script of create-script mode.
#pragma once

#include <string>
#include <string_view>

namespace tolvex {

struct Context;
struct Platform;

// "_wdprj.sh" on Unix, "_wdprj.bat" elsewhere.
std::string ScriptFileName(const Platform& platform);
// A non-empty line is added to the script text; an empty one writes the file.
void CREATESCR(Context& ctx, std::string_view line = {});

}  // namespace tolvex
