// The object list of a link or library command in a response file, in the
// form each family's tool reads: gcc and ar (GNU) and Microsoft link and lib
// take "@file" with the names one per line; the Borland librarian takes
// "+name &" lines, the Borland linker "name +" lines for its object field.
#pragma once

#include <optional>
#include <string>

namespace tolvex {

struct Planner;

// The text of the response file for the run's objects; nullopt for a
// compiler of no known family, whose tools' form is not known.
std::optional<std::string> ResponseFileText(const Planner& run, bool library);

// Where it goes: beside the objects, named after the output.
std::string ResponseFileName(const Planner& run, const std::string& out);

}  // namespace tolvex
