// The GUI libraries of this run.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tolvex {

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
  // The list owns each record through its own pointer, so the returned reference stays valid when
  // aList grows, until that record is removed.
  HGuilib& New(const std::string& id);
  HGuilib* FindById(const std::string& id) const;

  std::vector<std::unique_ptr<HGuilib>> aList;
};

}  // namespace tolvex
