// The manifest resource, the resource scripts, and the link or librarian
// step with the check that the output was written.
#pragma once

namespace tolvex {

struct BuildRun;

void ManifestPhase(BuildRun& run);
void ResourcePhase(BuildRun& run);
void LinkPhase(BuildRun& run);

}  // namespace tolvex
