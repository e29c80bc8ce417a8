// The file a project's build produces.
#pragma once

#include <string>

namespace tolvex {

struct Context;
class WdProject;

// The library or executable path: the output directory, then the library
// file name from the compiler's pattern or the base name with the
// executable extension. The base name is cOutName, else the name of the
// first file (without extension for a library).
std::string OutputFile(const Context& ctx, const WdProject& project);
// The project's output directory (cOutPath) with the platform's separators;
// "" for none.
std::string OutputDirectoryName(const Context& ctx, const WdProject& project);

}  // namespace tolvex
