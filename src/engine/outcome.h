// How a project's build ended. Every kind of failure is a value: the caller
// removes a failed sub-project's output by it, and MAIN alone turns the
// main project's into the exit status.
#pragma once

namespace tolvex {

enum class Outcome {
  kSucceeded,
  kCheckFailed,    // refused before any tool ran: no compiler, a wrong
                   // extension, a target that is a listed source
  kToolFailed,     // a tool failed, or could not start
  kOutputMissing,  // the linker or librarian exited 0 without writing its output
  kWriteFailed,    // the build script or compilation database could not be written
  kInterrupted,    // Ctrl-C or a kill: the tools have ended
};

// The worse of two outcomes: an interruption over any failure, a failure
// over success.
inline Outcome Worse(Outcome a, Outcome b) {
  if (a == Outcome::kInterrupted || b == Outcome::kInterrupted) return Outcome::kInterrupted;
  return a != Outcome::kSucceeded ? a : b;
}

}  // namespace tolvex
