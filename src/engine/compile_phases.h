// The Harbour phase (.prg to C) and the C phase (C to objects), as steps of
// the plan.
#pragma once

namespace tolvex {

struct Planner;

// A Harbour compile for every .prg entry; the C phase's entries are the
// project's with each generated C file in the place of its .prg.
void HarbourPhase(Planner& run);
// A C compile for every C entry, and the objects in link order; ready
// object files join the object list in their place.
void CPhase(Planner& run);

}  // namespace tolvex
