// Console messages, progress lines of a build, and the error test of tool
// output. Messages put the line end before their lines, progress lines after.
#pragma once

#include <string>
#include <string_view>

namespace tolvex {

class RunState;

enum ProgressKind { kProgressLine = 1, kProgressResult = 2 };

void MSGSTOP(RunState& run, std::string_view text, std::string_view title = {});
void MSGINFO(RunState& run, std::string_view text, std::string_view title = {});
void SHOWPROGRESS(RunState& run, std::string_view text, int kind,
                  std::string_view title, std::string& build_log);
// Hooks of a front end; the console program does nothing here.
void SHOWRESULT(const std::string& build_log);
void FPATHS();
// True when the text holds "error", in any case, as a word of its own.
bool HASERROR(std::string_view text);

}  // namespace tolvex
