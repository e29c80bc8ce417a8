// The lists compilers write of the files a compile read: gcc's make rules
// (DEPENDENCIES_OUTPUT, -MMD -MF) and Harbour's -gd line. A rule's target
// is left out: gcc and its launchers spell it differently (distcc names the
// object without its directory), and the step knows its own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex {

// The file where gcc lists what the compile of `target` read: a name of
// Tolvex's own beside the target (".tolvex_main.o.d"), so that it never
// takes a user's file.
std::string GccReadListFile(const std::string& target);

// The prerequisites of every rule of a make rule's text, in order, each
// once: gcc appends a rule to the file its list variables name, and -MP
// adds a rule for each header. Escapes are undone as ninja undoes them
// ("\ " a blank, "\#" '#', "\:" ':', "$$" '$'; other backslashes, as in
// Windows paths, stay) and lines continued by a backslash joined. nullopt
// when the text is not rules, or its last rule is not ended by its line end
// (a file cut short).
std::optional<std::vector<std::string>> ParseMakeRules(std::string_view text);

// The files of Harbour's "<target>: <file> <file>..." line. Harbour escapes
// nothing, so a blank may be inside a name: words are joined, blank by
// blank, until they name a file that `exists`. nullopt when the text is no
// such line, or a name is left that names no file (the list is then not
// trusted).
std::optional<std::vector<std::string>> ParseHarbourList(
    std::string_view text, const std::function<bool(const std::string&)>& exists);

}  // namespace tolvex
