// Console messages, progress lines of a build, and the error test of tool
// output. Messages put the line end before their lines, progress lines after.
#pragma once

#include <string>
#include <string_view>

namespace tolvex {

class RunState;

enum ProgressKind { kProgressLine = 1, kProgressResult = 2 };

// An error and a piece of information; both only print, the same bytes.
// Whoever shows an error that ends the run also returns its failure, which
// MAIN turns into the exit status.
void MSGSTOP(RunState& run, std::string_view text, std::string_view title = {});
void MSGINFO(RunState& run, std::string_view text, std::string_view title = {});
// The console program keeps no build log: a progress line is shown and done.
void SHOWPROGRESS(RunState& run, std::string_view text, int kind, std::string_view title);
// True when the text holds "error", in any case, as a word of its own.
bool HASERROR(std::string_view text);

}  // namespace tolvex
