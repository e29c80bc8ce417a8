// A tool's own environment: Tolvex's with the step's changes.
#include "os/child_environment.h"

#include <gtest/gtest.h>

#include <functional>

#include "os/callback_sink.h"
#include "os/os.h"

namespace tolvex::os {
namespace {

using Entries = std::vector<std::string>;

// One row: the entries a process has now as NAME=value, the changes in the order they are applied,
// and what must come out. A change whose value is nullopt removes the name.
struct MergeCase {
  const char* name;
  std::vector<std::string_view> current;
  ChildEnvironment changes;
  bool fold_case;
  // Compared as a sequence, so the order counts too: in these rows the untouched entries come
  // first and the set ones follow.
  Entries merged;
};

class Merge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(Merge, SetsAndRemoves) {
  const MergeCase& c = GetParam();
  // With fold_case, "Path=a" changed by PATH=b leaves the single entry "PATH=b", in the spelling
  // of the change; without it both entries stand.
  EXPECT_EQ(MergeEnvironment(c.current, c.changes, c.fold_case), c.merged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Merge,
    ::testing::Values(
        MergeCase{"Nothing", {"A=1", "B=2"}, {}, false, {"A=1", "B=2"}},
        MergeCase{"SetReplacesAndAdds",
                  {"HARBOURCMD=-dX", "PATH=/bin"},
                  {{"HARBOURCMD", "-dX -gd"}, {"NEW", "v=w"}},
                  false,
                  {"PATH=/bin", "HARBOURCMD=-dX -gd", "NEW=v=w"}},
        MergeCase{"Remove", {"DEPENDENCIES_OUTPUT=x.d", "P=1"}, {{"DEPENDENCIES_OUTPUT", std::nullopt}},
                  false, {"P=1"}},
        MergeCase{"CaseMattersOnPosix", {"Path=a"}, {{"PATH", "b"}}, false, {"Path=a", "PATH=b"}},
        MergeCase{"CaseFoldedOnWindows", {"Path=a", "=C:=C:\\dir"}, {{"PATH", "b"}}, true,
                  {"=C:=C:\\dir", "PATH=b"}},
        MergeCase{"TheLastChangeWins", {}, {{"A", "1"}, {"A", std::nullopt}, {"A", "3"}}, false,
                  {"A=3"}},
        MergeCase{"APrefixIsAnotherName", {"AB=1"}, {{"A", std::nullopt}}, false, {"AB=1"}}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// The tool gets the changes; Tolvex keeps its own environment.
TEST(ChildEnvironment, TheToolGetsItsOwnAndTolvexKeepsIts) {
  // Both names are set here first, so a tool that simply inherited this environment would print
  // "parent" for each.
  SetEnv("TOLVEX_CHILD_KEPT", "parent");
  SetEnv("TOLVEX_CHILD_GONE", "parent");
  const ChildEnvironment env = {{"TOLVEX_CHILD_KEPT", "child"}, {"TOLVEX_CHILD_GONE", std::nullopt}};
  std::string output;
  // Not 0, so that the 0 expected below can only come from the finished run.
  int code = -1;
  const std::function<void(std::string_view)> on_output = [&](std::string_view chunk) {
    output.append(chunk);
  };
  CallbackSink sink(on_output);
  ASSERT_EQ(RunCommand("/usr/bin/env", sink, &code, &env), kRunStarted);
  EXPECT_EQ(code, 0);
  // The line breaks on both sides make this the whole entry and not part of a longer one.
  EXPECT_NE(output.find("\nTOLVEX_CHILD_KEPT=child\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("TOLVEX_CHILD_KEPT=parent"), std::string::npos) << output;
  // Searched without "=", so that a variable left with an empty value fails as well.
  EXPECT_EQ(output.find("TOLVEX_CHILD_GONE"), std::string::npos) << output;
  EXPECT_EQ(GetEnv("TOLVEX_CHILD_KEPT"), "parent");
  EXPECT_EQ(GetEnv("TOLVEX_CHILD_GONE"), "parent");
  UnsetEnv("TOLVEX_CHILD_KEPT");
  UnsetEnv("TOLVEX_CHILD_GONE");
}
#endif

}  // namespace
}  // namespace tolvex::os
