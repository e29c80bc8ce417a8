// The build script of create-script mode.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvex {

class RunState;
struct Platform;

// "_wdprj.sh" on Unix, "_wdprj.bat" elsewhere.
std::string ScriptFileName(const Platform& platform);
// The two operations on the script: a line added to its text (an empty
// one adds nothing), and the text written to its file, whole; false, after
// "Error. Can't create ...", when it cannot be written.
void CREATESCR(RunState& run, std::string_view line);
bool WriteScriptFile(RunState& run);

// The line that sets a variable in the script: "set NAME=value" for a batch
// file, "export NAME='value'" for a shell script.
std::string ScriptSetLine(const Platform& platform, std::string_view name,
                          std::string_view value);
// Adds that line to the script. A variable `named` stays a reference where
// a file name holds it (a project variable); the others (the compiler's
// environment, such as PATH) are only set, so that a file named
// "%PATH%.prg" keeps its name.
void ScriptSetVariable(RunState& run, std::string_view name, std::string_view value,
                       bool named = true);
// A file name as one word of the script, so that running the script never
// runs a command hidden in it. A word whose characters outside its
// references ${NAME} / %NAME% are all safe stays byte for byte. Else a
// shell script single-quotes every stretch with a character outside
// [A-Za-z0-9_./,:+=@%-], and a batch file double-quotes the word (for a
// blank or one of & | < > ^ ( )) and doubles each "%"; a reference to one
// of the script's `variables` stays a reference, written "${NAME}" or
// %NAME%, any other is taken as part of the name.
std::string ScriptWord(const Platform& platform, std::string_view text,
                       const std::vector<std::string>& variables);

// The line that makes a directory the script's commands write into, unless
// it exists: "if not exist dir mkdir dir" for a batch file, "mkdir -p dir"
// for a shell script. `word` is the directory as a command takes it.
std::string ScriptMakeDirectoryLine(const Platform& platform, std::string_view word);
// The line that removes a file, if it is there, before a command of the
// script: "if exist file del file" for a batch file, "rm -f file" for a
// shell script. `word` is the file as a command takes it.
std::string ScriptRemoveFileLine(const Platform& platform, std::string_view word);
// How the script refers to one of its variables: "%NAME%" or "${NAME}". An
// empty name stays a lone "$" for a POSIX shell, which would reject "${}".
std::string ScriptVariableReference(const Platform& platform, std::string_view name);

}  // namespace tolvex
