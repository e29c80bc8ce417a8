// Runs one tool with its whole console output captured.
#pragma once

#include <optional>
#include <string>

#include "os/child_environment.h"
#include "process/output_buffer.h"

namespace tolvex {

// Result: 0 when the tool started; 1 to 5 (os::RunStatus) when not.
// `output` is assigned only when the tool started; with `file` given, the
// output goes to that file instead.
// `exit_code`, when given, receives the tool's exit status (128 + the signal
// number for a tool killed by a signal).
int RUNCONSOLEAPP(const std::string& command, const std::string* file,
                  std::optional<std::string>* output, int* exit_code = nullptr);
// The build's way to run a tool: the output is held in a buffer that grows
// without copies, as a tool may print megabytes. Same result as RUNAPP.
// `env`, when given, changes the tool's own environment (os::RunCommand).
int RunCapturing(const std::string& command, OutputBuffer& output, int* exit_code = nullptr,
                 const os::ChildEnvironment* env = nullptr);
int RUNAPP(const std::string& command, std::optional<std::string>& output,
           int* exit_code = nullptr);
// For a result that says the system ran out of descriptors or processes
// (os::kRunOutOfDescriptors, os::kRunOutOfProcesses), the line that says
// which; "" for any other result.
std::string WhatRanOut(int status);

}  // namespace tolvex
