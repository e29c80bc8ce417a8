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
  // Each file is looked up once: what it says is read for every file of the
  // step before the step is entered for any.
  std::size_t after = 0;
  read_.clear();
  written_.clear();
  auto enter_written = [&](const std::string& file) {
    Users& users = files_[Key(file)];
    after = std::max({after, users.writer, users.reader});
    written_.push_back(&users);
  };
  for (const std::string& input : step.inputs) {
    Users& users = files_[Key(input)];
    after = std::max(after, users.writer);
    read_.push_back(&users);
  }
  for (const std::string& output : step.outputs) enter_written(output);
  if (step.write_before) enter_written(step.write_before->file);
  for (Users* users : read_) users->reader = index + 1;
  for (Users* users : written_) users->writer = index + 1;
  // A step that acts before its command waits for every earlier step, and
  // is entered all the same: a later step that reads what it writes waits.
  return ActsBeforeItsCommand(step) ? index : after;
}

std::string_view StepOrder::Key(const std::string& path) {
  if (!fold_case_) return path;
  std::string folded = Lower(path);
  if (folded == path) return path;
  return folded_.emplace_back(std::move(folded));
}

}  // namespace tolvex
