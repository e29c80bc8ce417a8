// Console messages, progress lines of a build, and the error test of tool
// output. Messages put the line end before their lines, progress lines after.
#pragma once

#include <string>
#include <string_view>

namespace tolvex {

class RunState;

enum ProgressKind { kProgressLine = 1, kProgressResult = 2 };

// A message that ends the run in an error: shown, and the run marked failed,
// so that the exit status always agrees with what was printed.
void MSGSTOP(RunState& run, std::string_view text, std::string_view title = {});
// The same message shown where the run goes on (the tool check, a missing
// environment variable): the run is not marked failed.
void ShowStopMessage(RunState& run, std::string_view text, std::string_view title = {});
void MSGINFO(RunState& run, std::string_view text, std::string_view title = {});
// The console program keeps no build log: a progress line is shown and done.
void SHOWPROGRESS(RunState& run, std::string_view text, int kind, std::string_view title);
// A hook of a front end; the console program does nothing here.
void FPATHS();
// True when the text holds "error", in any case, as a word of its own.
bool HASERROR(std::string_view text);

}  // namespace tolvex
