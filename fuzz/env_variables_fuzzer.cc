// The environment expander on any text. The environment holds variables that
// refer to each other and to themselves, and the input's definitions add
// more (named TVXF and the name given) for the one input. No crash, no
// hang, and the text grows no more than the expansion bound allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/context.h"
#include "os/os.h"
#include "project/variables.h"
#include "variable_lines.h"

namespace {

void SetSelfReferringEnvironment() {
  tolvex::os::SetEnv("TVXA", "%TVXA%x");
  tolvex::os::SetEnv("TVXB", "y$TVXB");
  tolvex::os::SetEnv("TVXC", "%TVXA%$TVXB");
  tolvex::os::SetEnv("TVXD", "%TVXD%%TVXD%");
  tolvex::os::SetEnv("TVXE", "e");
}

// The input's variables, set while this lives.
class InputEnvironment {
 public:
  explicit InputEnvironment(const tolvex::fuzz::VariableInput& input) {
    for (const auto& [name, value] : input.definitions) {
      if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos) continue;
      names_.push_back("TVXF" + name);
      tolvex::os::SetEnv(names_.back(), value);
    }
  }
  ~InputEnvironment() {
    for (const std::string& name : names_) tolvex::os::UnsetEnv(name);
  }
  InputEnvironment(const InputEnvironment&) = delete;
  InputEnvironment& operator=(const InputEnvironment&) = delete;

 private:
  std::vector<std::string> names_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool environment_ready = (SetSelfReferringEnvironment(), true);
  (void)environment_ready;

  tolvex::fuzz::VariableInput input =
      tolvex::fuzz::ReadVariableInput({reinterpret_cast<const char*>(data), size});
  InputEnvironment environment(input);
  tolvex::CapturedConsole console;
  tolvex::Context ctx(tolvex::Platform::Host(), console);
  std::string expanded = tolvex::ENVVARSTRAN(ctx, input.text);
  if (expanded.size() > input.text.size() + tolvex::kMaxExpansionGrowth) std::abort();
  return 0;
}
