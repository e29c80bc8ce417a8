// Large blocks on Windows: committed virtual memory, zero-filled on first
// touch. Windows cannot remap, so a block that grows is copied.
#include <cstring>

#include "os/os.h"
#include "os/windows_api.h"

namespace tolvex::os {

void* AllocateBlock(std::size_t bytes) {
  return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void* ResizeBlock(void* block, std::size_t old_bytes, std::size_t new_bytes) {
  void* grown = AllocateBlock(new_bytes);
  if (!grown) return nullptr;
  std::memcpy(grown, block, old_bytes < new_bytes ? old_bytes : new_bytes);
  FreeBlock(block, old_bytes);
  return grown;
}

void FreeBlock(void* block, std::size_t /*bytes*/) {
  if (block) ::VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace tolvex::os
