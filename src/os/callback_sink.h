// The sink behind RunCommand's callback form: each read lands in one
// reused chunk, which goes to the function.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "os/os.h"

namespace tolvex::os {

class CallbackSink : public OutputSink {
 public:
  explicit CallbackSink(const std::function<void(std::string_view)>& on_output)
      : on_output_(on_output) {}

  std::span<char> Room(std::size_t at_least) override {
    if (chunk_.size() < at_least) chunk_.resize(at_least);
    return chunk_;
  }
  void Commit(std::size_t bytes) override { on_output_(std::string_view(chunk_.data(), bytes)); }

 private:
  const std::function<void(std::string_view)>& on_output_;
  std::vector<char> chunk_;
};

}  // namespace tolvex::os
