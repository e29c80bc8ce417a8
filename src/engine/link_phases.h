// The manifest resource, the resource scripts, and the link or librarian
// step with the check that the output was written.
#pragma once

namespace tolvex {

struct Planner;

void ManifestPhase(Planner& run);
void ResourcePhase(Planner& run);
void LinkPhase(Planner& run);

}  // namespace tolvex
