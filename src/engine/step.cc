#include "engine/step.h"

#include <algorithm>

#include "util/strings.h"

namespace tolvex {

namespace {

bool ActsBeforeItsCommand(const Step& step) {
  return step.write_before || step.remove_outputs_first || !step.remove_when_reached.empty() ||
         !step.erase_when_reached.empty();
}

}  // namespace

std::size_t StepOrder::Add(const Step& step, std::size_t index) {
  if (ActsBeforeItsCommand(step)) return index;
  // Each file is looked up once: what it says is read for every file of the
  // step before the step is entered for any.
  std::size_t after = 0;
  read_.clear();
  written_.clear();
  for (const std::string& input : step.inputs) {
    Users& users = files_[Key(input)];
    after = std::max(after, users.writer);
    read_.push_back(&users);
  }
  for (const std::string& output : step.outputs) {
    Users& users = files_[Key(output)];
    after = std::max({after, users.writer, users.reader});
    written_.push_back(&users);
  }
  for (Users* users : read_) users->reader = index + 1;
  for (Users* users : written_) users->writer = index + 1;
  return after;
}

std::string_view StepOrder::Key(const std::string& path) {
  if (!fold_case_) return path;
  std::string folded = Lower(path);
  if (folded == path) return path;
  return folded_.emplace_back(std::move(folded));
}

}  // namespace tolvex
