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

// The line that sets a variable in the script: "set NAME=value" for a batch
// file, "export NAME='value'" for a shell script.
std::string ScriptSetLine(const Platform& platform, std::string_view name,
                          std::string_view value);
// Adds that line to the script.
void ScriptSetVariable(Context& ctx, std::string_view name, std::string_view value);
// The line that makes a directory the script's commands write into, unless
// it exists: "if not exist dir mkdir dir" for a batch file, "mkdir -p dir"
// for a shell script. `word` is the directory as a command takes it.
std::string ScriptMakeDirectoryLine(const Platform& platform, std::string_view word);
// How the script refers to one of its variables: "%NAME%" or "${NAME}". An
// empty name stays a lone "$" for a POSIX shell, which would reject "${}".
std::string ScriptVariableReference(const Platform& platform, std::string_view name);

}  // namespace tolvex
