// Sets or unsets environment variables for one test and puts the old values
// back afterwards, so that no test sees the machine's PATH or Harbour.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "os/os.h"

namespace tolvex::testing {

class ScopedEnv {
 public:
  using Values = std::map<std::string, std::optional<std::string>>;  // nullopt: unset

  explicit ScopedEnv(const Values& values) {
    for (const auto& [name, value] : values) Set(name, value);
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) Apply(name, value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void Set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      saved_[name] = os::IsEnvSet(name) ? std::optional(os::GetEnv(name)) : std::nullopt;
    }
    Apply(name, value);
  }

  // What a run of settings loading must not inherit: no Harbour, no
  // Microsoft compiler, and PATH = `path`.
  static Values Clean(const std::string& path) {
    return {{"PATH", path},          {"HB_PATH", std::nullopt}, {"HB_ROOT", std::nullopt},
            {"LIBPATH", std::nullopt}, {"LIB", std::nullopt},   {"INCLUDE", std::nullopt}};
  }

 private:
  static void Apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      os::SetEnv(name, *value);
    } else {
      os::UnsetEnv(name);
    }
  }

  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace tolvex::testing
