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

HANDLE job = nullptr;          // set once, before any tool runs
HANDLE cleaned_up = nullptr;   // signalled by ExitInterrupted
std::atomic<int> interrupts{0};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  interrupts.fetch_add(1);
  TerminateJobObject(job, kInterruptedExitCode);
  // After a close, logoff or shutdown event returns the system ends the
  // program: give the main thread the time to clean up first.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    WaitForSingleObject(cleaned_up, kCloseWaitMs);
  }
  return TRUE;
}

}  // namespace

void CatchInterrupts() {
  if (job != nullptr) return;
  job = CreateJobObjectA(nullptr, nullptr);
  if (job == nullptr) return;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  // Should Tolvex itself be ended, its tools end with it.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  cleaned_up = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool Interrupted() { return interrupts.load() > 0; }

void ExitInterrupted() {
  if (cleaned_up != nullptr) SetEvent(cleaned_up);
  ExitProcess(kInterruptedExitCode);
}

bool WatchesTools() { return job != nullptr; }

void WatchTool(const PROCESS_INFORMATION& process) {
  if (!AssignProcessToJobObject(job, process.hProcess) || Interrupted()) {
    TerminateProcess(process.hProcess, kInterruptedExitCode);
  }
  ResumeThread(process.hThread);
}

}  // namespace tolvex::os
