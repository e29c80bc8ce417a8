// The GUI libraries of this run and the activation of one of them.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tolvex {

struct Context;

class HGuilib {
 public:
  std::string id;
  std::string cPath;
  std::string cPathInc;
  std::string cPathLib;
  std::string cLibs;
};

class GuilibRegistry {
 public:
  HGuilib& New(const std::string& id);
  HGuilib* FindById(const std::string& id) const;

  std::vector<std::unique_ptr<HGuilib>> aList;
};

// Copies the library's values into the global settings. `at_load` also
// derives the include and library directories from the root when empty.
void ActivateGuilib(Context& ctx, const HGuilib& lib, bool at_load);

}  // namespace tolvex
