/*
 * Runs a command and hands its output over only when the tool started, to a buffer, a string or a
 * file. RUNAPP goes through RUNCONSOLEAPP, which uses RunCapturing as soon as somebody wants the
 * output. The returned status tells whether the tool started; how it ended is told only through
 * `exit_code`.
 */
#include "process/runner.h"

#include "os/os.h"
#include "util/paths.h"

namespace tolvex {

int RunCapturing(const std::string& command, OutputBuffer& output, int* exit_code,
                 const os::ChildEnvironment* env) {
  // Collected whole, so that nothing is assigned for a tool that did not
  // start.
  OutputBuffer collected;
  os::RunStatus status = os::RunCommand(command, collected, exit_code, env);
  if (status != os::kRunStarted) return status;
  output = std::move(collected);
  return os::kRunStarted;
}

int RUNCONSOLEAPP(const std::string& command, const std::string* file,
                  std::optional<std::string>* output, int* exit_code) {
  if (!file && !output) {
    // Nobody wants the output, so each piece is dropped as it arrives and no buffer is filled.
    return os::RunCommand(command, [](std::string_view) {}, exit_code);
  }
  OutputBuffer collected;
  int status = RunCapturing(command, collected, exit_code);
  if (status != os::kRunStarted) return status;
  // The file takes precedence: when both are given, `*output` is left untouched.
  if (file) {
    WriteWholeFile(*file, collected);
  } else {
    *output = std::string(collected.view());
  }
  return os::kRunStarted;
}

std::string WhatRanOut(int status) {
  if (status == os::kRunOutOfDescriptors) return "Error: the system ran out of file descriptors";
  if (status == os::kRunOutOfProcesses) return "Error: the system ran out of processes";
  return "";
}

int RUNAPP(const std::string& command, std::optional<std::string>& output, int* exit_code) {
  return RUNCONSOLEAPP(command, nullptr, &output, exit_code);
}

}  // namespace tolvex
