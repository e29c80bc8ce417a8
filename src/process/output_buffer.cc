/*
 * Keeps bytes in one block with a used size and a capacity. A writer asks Room for the free tail,
 * fills it and reports the amount with Commit; Append does the same in one call. Growing may move
 * the block, so spans and views taken earlier must not be used after it.
 */
#include "process/output_buffer.h"

#include <cstring>
#include <new>
#include <utility>

#include "os/os.h"

namespace tolvex {

namespace {

// Most tools print a few lines; the first block holds those at once.
constexpr std::size_t kFirstBlock = 64 * 1024;

}  // namespace

OutputBuffer::OutputBuffer(std::string_view bytes) { Append(bytes); }

OutputBuffer::OutputBuffer(const OutputBuffer& other) { Append(other.view()); }

OutputBuffer::OutputBuffer(OutputBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

// The parameter is already a copy or a moved value, so a copy that throws leaves this buffer
// unchanged; the old block is freed with `other`.
OutputBuffer& OutputBuffer::operator=(OutputBuffer other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
  return *this;
}

OutputBuffer::~OutputBuffer() { os::FreeBlock(data_, capacity_); }

void OutputBuffer::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  std::memcpy(Room(bytes.size()).data(), bytes.data(), bytes.size());
  size_ += bytes.size();
}

std::span<char> OutputBuffer::Room(std::size_t at_least) {
  // Compared with the free part, as size_ + at_least could overflow before the test.
  if (at_least > capacity_ - size_) Reserve(size_ + at_least);
  return {data_ + size_, capacity_ - size_};
}

// Doubles the block until `bytes` fit.
void OutputBuffer::Reserve(std::size_t bytes) {
  std::size_t capacity = capacity_ ? capacity_ : kFirstBlock;
  while (capacity < bytes) {
    // Without this test the doubling would wrap to 0 and the loop would never end. From an empty
    // buffer, 200000 bytes take 65536 to 262144 in two doublings.
    if (capacity > static_cast<std::size_t>(-1) / 2) throw std::bad_alloc();
    capacity *= 2;
  }
  void* block = data_ ? os::ResizeBlock(data_, capacity_, capacity) : os::AllocateBlock(capacity);
  if (!block) throw std::bad_alloc();
  data_ = static_cast<char*>(block);
  capacity_ = capacity;
}

}  // namespace tolvex
