// Large blocks on POSIX systems: anonymous mappings, grown with mremap where
// the system has it, so that a growing buffer is never copied.
#include <sys/mman.h>

#include <cstring>

#include "os/os.h"

namespace tolvex::os {

namespace {

// Huge pages cut the page faults of filling a large block five hundredfold;
// a hint only, ignored where the system has none.
void PreferHugePages([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  ::madvise(block, bytes, MADV_HUGEPAGE);
#endif
}

}  // namespace

void* AllocateBlock(std::size_t bytes) {
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  PreferHugePages(block, bytes);
  return block;
}

void* ResizeBlock(void* block, std::size_t old_bytes, std::size_t new_bytes) {
#ifdef MREMAP_MAYMOVE
  void* moved = ::mremap(block, old_bytes, new_bytes, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) return nullptr;
  PreferHugePages(moved, new_bytes);
  return moved;
#else
  void* grown = AllocateBlock(new_bytes);
  if (!grown) return nullptr;
  std::memcpy(grown, block, old_bytes < new_bytes ? old_bytes : new_bytes);
  FreeBlock(block, old_bytes);
  return grown;
#endif
}

void FreeBlock(void* block, std::size_t bytes) {
  if (block) ::munmap(block, bytes);
}

}  // namespace tolvex::os
