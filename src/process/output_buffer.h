// A tool's whole console output, held in one contiguous block that grows
// without being copied where the system can remap memory (os::ResizeBlock).
// A tool may print many megabytes; a std::string would copy them at every
// doubling and touch twice the memory. The command runner reads straight
// into it (os::OutputSink).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "os/os.h"

namespace tolvex {

class OutputBuffer : public os::OutputSink {
 public:
  OutputBuffer() = default;
  explicit OutputBuffer(std::string_view bytes);
  OutputBuffer(const OutputBuffer& other);
  OutputBuffer(OutputBuffer&& other) noexcept;
  OutputBuffer& operator=(OutputBuffer other) noexcept;
  ~OutputBuffer() override;

  // Throws std::bad_alloc when the system has no memory for it.
  void Append(std::string_view bytes);
  std::span<char> Room(std::size_t at_least) override;
  void Commit(std::size_t bytes) override { size_ += bytes; }

  std::string_view view() const { return {data_, size_}; }
  operator std::string_view() const { return view(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  friend bool operator==(const OutputBuffer& a, std::string_view b) { return a.view() == b; }

 private:
  void Reserve(std::size_t bytes);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace tolvex
