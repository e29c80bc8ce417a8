// The activation of a GUI library: its values become the global settings'.
#pragma once

namespace tolvex {

struct Context;
class HGuilib;

// Copies the library's values into the global settings. `at_load` also
// derives the include and library directories from the root when empty.
void ActivateGuilib(Context& ctx, const HGuilib& lib, bool at_load);

}  // namespace tolvex
