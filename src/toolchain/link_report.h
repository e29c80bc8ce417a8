// What a failed link says about Harbour functions, read from the linker's
// output: the functions that nothing defines and the modules that call
// them, and the functions defined twice. Understands GNU ld (gcc, MinGW;
// also gold and lld), Microsoft's link and Borland's ilink32 wordings.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex {

struct LinkFunction {
  // In Harbour's terms: "HS_CREATE" for the symbol HB_FUN_HS_CREATE.
  std::string name;
  // The modules as the linker names them ("obj/main.o", "MAIN.OBJ",
  // "/x/libhbrtl.a(console.o)"), each once, in the order met. For a function
  // defined twice, the module of the first definition comes first.
  std::vector<std::string> modules;
};

struct LinkReport {
  std::vector<LinkFunction> missing;  // in the order first met
  std::vector<LinkFunction> doubled;
  bool empty() const { return missing.empty() && doubled.empty(); }
};

// The Harbour function that a symbol defines: "HS_CREATE" for
// "HB_FUN_HS_CREATE" and "_HB_FUN_HS_CREATE" (Borland's and 32-bit Windows
// names); nothing for any other symbol.
std::optional<std::string> HarbourFunctionOf(std::string_view symbol);

// Reads a linker's whole output (LF or CR LF line ends). Symbols that are
// not Harbour functions are left out.
LinkReport ParseLinkerOutput(std::string_view output);

// The project source that `module` was compiled from, among `sources` (the
// project's file list: x.prg and x.c both make x.o / x.obj): matched by the
// file name without directory and extension, ignoring case; a .prg is
// preferred to any other. Without a match, `module`'s own file name
// ("libhbrtl.a(console.o)" for "/x/libhbrtl.a(console.o)").
std::string SourceOfModule(std::string_view module, std::span<const std::string> sources);

}  // namespace tolvex
