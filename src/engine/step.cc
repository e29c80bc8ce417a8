#include "engine/step.h"

#include <algorithm>

#include "util/strings.h"

namespace tolvex {

namespace {

bool ActsBeforeItsCommand(const Step& step) {
  return step.write_before || step.remove_outputs_first || !step.remove_when_reached.empty() ||
         !step.erase_when_reached.empty();
}

std::size_t Last(const std::unordered_map<std::string_view, std::size_t>& files,
                 std::string_view file) {
  auto found = files.find(file);
  return found == files.end() ? std::size_t{0} : found->second;
}

}  // namespace

std::size_t StepOrder::Add(const Step& step, std::size_t index) {
  if (ActsBeforeItsCommand(step)) return index;
  std::size_t after = 0;
  for (const std::string& input : step.inputs) after = std::max(after, Last(writers_, Key(input)));
  for (const std::string& output : step.outputs) {
    const std::string_view key = Key(output);
    after = std::max({after, Last(writers_, key), Last(readers_, key)});
  }
  for (const std::string& input : step.inputs) readers_[Key(input)] = index + 1;
  for (const std::string& output : step.outputs) writers_[Key(output)] = index + 1;
  return after;
}

std::string_view StepOrder::Key(const std::string& path) {
  if (!fold_case_) return path;
  std::string folded = Lower(path);
  if (folded == path) return path;
  return folded_.emplace_back(std::move(folded));
}

}  // namespace tolvex
