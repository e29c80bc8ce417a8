// Interruption on Windows: a console control handler that ends the job
// object holding every tool. Tools run in consoles of their own, so Ctrl-C
// in Tolvex's console never reaches them by itself.
#include <atomic>

#include "os/interrupt_win32.h"
#include "os/os.h"

namespace tolvex::os {

namespace {

// The exit status of a program ended by Ctrl-C (STATUS_CONTROL_C_EXIT).
constexpr UINT kInterruptedExitCode = 0xC000013A;
// How long a closing console waits for the outputs to be cleaned up.
constexpr DWORD kCloseWaitMs = 4000;

HANDLE cleaned_up = nullptr;  // signalled by ExitInterrupted
std::atomic<int> interrupts{0};

// The job of every tool, made with the first. It is closed only when Tolvex
// ends, however it ends (even by TerminateProcess), and then its tools end
// with it.
HANDLE ToolJob() {
  static const HANDLE job = [] {
    HANDLE made = CreateJobObjectA(nullptr, nullptr);
    if (made == nullptr) return made;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return made;
  }();
  return job;
}

}  // namespace

BOOL WINAPI HandleConsoleEvent(DWORD event) {
  interrupts.fetch_add(1);
  if (ToolJob() != nullptr) TerminateJobObject(ToolJob(), kInterruptedExitCode);
  // After a close, logoff or shutdown event returns the system ends the
  // program: give the main thread the time to clean up first.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    WaitForSingleObject(cleaned_up, kCloseWaitMs);
  }
  return TRUE;
}

void CatchInterrupts() {
  if (cleaned_up != nullptr) return;
  ToolJob();
  cleaned_up = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(HandleConsoleEvent, TRUE);
}

bool Interrupted() { return interrupts.load() > 0; }

void ExitInterrupted() {
  if (cleaned_up != nullptr) SetEvent(cleaned_up);
  ExitProcess(kInterruptedExitCode);
}

// A tool that cannot join the job (a system that refuses nested jobs) runs
// all the same: the build must not fail for it.
void WatchTool(const PROCESS_INFORMATION& process) {
  if (ToolJob() != nullptr) AssignProcessToJobObject(ToolJob(), process.hProcess);
  if (Interrupted()) TerminateProcess(process.hProcess, kInterruptedExitCode);
  ResumeThread(process.hThread);
}

}  // namespace tolvex::os
