// Writing what the run learnt back to tolvex.ini.
#pragma once

#include <string>

namespace tolvex {

struct Context;

// Marks the first change found and answers whether there was one.
bool ISINIDATACHANGED(Context& ctx);
// The whole file as WRITEINI writes it.
std::string IniText(const Context& ctx);
void WRITEINI(Context& ctx);

}  // namespace tolvex
