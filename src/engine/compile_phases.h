// The Harbour phase (.prg to C) and the C phase (C to objects).
#pragma once

namespace tolvex {

struct BuildRun;

// Runs the Harbour compiler on every .prg entry not up to date and puts the
// generated C file in the entry's place.
void HarbourPhase(BuildRun& run);
// Compiles every C entry not up to date and collects the objects; ready
// object files join the object list in their place.
void CPhase(BuildRun& run);

}  // namespace tolvex
