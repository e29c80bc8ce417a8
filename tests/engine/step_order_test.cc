// The order steps keep when several run at once: each case adds steps in
// build order and checks how many earlier steps each one waits for.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/step.h"

namespace tolvex {
namespace {

struct PlannedStep {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  bool acts_before = false;  // a `before`, or outputs removed first
  const char* writes_first = nullptr;
};

struct OrderCase {
  const char* name;
  bool fold_case;
  std::vector<PlannedStep> steps;
  std::vector<std::size_t> after;  // what Add returns, step by step
};

class StepOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(StepOrderTest, AStepWaitsForTheStepsWhoseFilesItTouches) {
  StepOrder order(GetParam().fold_case);
  std::vector<std::size_t> after;
  // The order keeps the steps' names: they stay in place, as a plan's do.
  std::vector<Step> steps;
  steps.reserve(GetParam().steps.size());
  for (const PlannedStep& planned : GetParam().steps) {
    Step& step = steps.emplace_back();
    step.inputs = planned.inputs;
    step.outputs = planned.outputs;
    if (planned.acts_before) step.remove_outputs_first = true;
    if (planned.writes_first) {
      step.write_before = std::make_shared<FileToWrite>(FileToWrite{planned.writes_first, ""});
    }
    after.push_back(order.Add(step, after.size()));
  }
  EXPECT_EQ(after, GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepOrderTest,
    ::testing::Values(
        OrderCase{"Unrelated", false, {{{"a.c"}, {"a.o"}}, {{"b.c"}, {"b.o"}}}, {0, 0}},
        OrderCase{"ReaderAfterWriter",
                  false,
                  {{{"a.prg"}, {"a.c"}}, {{"b.c"}, {"b.o"}}, {{"a.c"}, {"a.o"}}},
                  {0, 0, 1}},
        OrderCase{"WriterAfterReader", false, {{{"x.c"}, {"x.o"}}, {{"y"}, {"x.c"}}}, {0, 1}},
        OrderCase{"WriterAfterWriter", false, {{{"a"}, {"x"}}, {{"b"}, {"x"}}}, {0, 1}},
        OrderCase{"CaseFoldedOnWindows", true, {{{"A.PRG"}, {"A.C"}}, {{"a.c"}, {"a.o"}}}, {0, 1}},
        OrderCase{"CaseKeptOnUnix", false, {{{"A.PRG"}, {"A.C"}}, {{"a.c"}, {"a.o"}}}, {0, 0}},
        OrderCase{"ActingBeforeWaitsForAll",
                  false,
                  {{{"a.c"}, {"a.o"}}, {{"b.c"}, {"b.o"}}, {{"z"}, {"lib.a"}, true}},
                  {0, 0, 2}},
        OrderCase{"ReaderAfterAStepWritingAFileFirst",
                  false,
                  {{{"a.c"}, {"a.o"}},
                   {{"m.rc"}, {"m.res"}, false, "m.rc"},
                   {{"a.o", "m.res"}, {"app"}}},
                  {0, 1, 2}},
        OrderCase{"ReaderOfTheFileWrittenFirst",
                  false,
                  {{{"m.xml"}, {"m.res"}, false, "m.rc"}, {{"m.rc"}, {"m.txt"}}},
                  {0, 1}},
        OrderCase{"ReaderAfterAStepRemovingItsOutputsFirst",
                  false,
                  {{{"z"}, {"lib.a"}, true}, {{"lib.a"}, {"app"}}},
                  {0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolvex
