// Expansion of values that refer to themselves many times, and lookups of
// names in texts full of references: bounded in size, exact in what they find.
#include <gtest/gtest.h>

#include "config/context.h"
#include "os/os.h"
#include "project/variables.h"

namespace tolvex {
namespace {

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

struct Fixture {
  Fixture() : ctx(Platform::Windows(), console) {}
  CapturedConsole console;
  Context ctx;
};

// "$A" whose value is a thousand "$A": only the last reference of each
// inserted value names A (the others run on to the next "$A"), so every
// replacement adds 1998 bytes, and expansion stops before the growth bound.
TEST(VariablesRegressionTest, ProjectValueThatRepeatsItselfStopsAtTheGrowthBound) {
  Fixture f;
  const ProjectVariables vars = {{"A", Repeat("$A", 1000)}};
  const std::size_t replacements = kMaxExpansionGrowth / 1998;
  EXPECT_EQ(PRJVARSTRAN(f.ctx, vars, "$A"), Repeat("$A", 1 + 999 * replacements));
  EXPECT_EQ(f.console.text, "");
}

TEST(VariablesRegressionTest, EnvironmentValueThatRepeatsItselfStopsAtTheGrowthBound) {
  Fixture f;
  os::SetEnv("TVX_GROW", "%TVX_GROW%" + std::string(1000, 'x'));
  std::string expanded = ENVVARSTRAN(f.ctx, "%TVX_GROW%$TVX_NOT_SET");
  os::UnsetEnv("TVX_GROW");
  const std::size_t replacements = kMaxExpansionGrowth / 1000;
  EXPECT_EQ(expanded, "%TVX_GROW%" + std::string(1000 * replacements, 'x') + "$TVX_NOT_SET");
  EXPECT_EQ(f.console.text, "");
}

// A name is everything up to the next terminator, however many "$" it holds.
TEST(VariablesRegressionTest, FindsOnlyTheWholeName) {
  Fixture f;
  const ProjectVariables vars = {{"A", "1"}, {"A$B", "2"}, {"AB", "3"}, {"A.B", "4"},
                                 {"", "5"}};
  const std::pair<std::string, std::string> cases[] = {
      {"$A$B", "2"},           {"$A$BC", "$A$BC"}, {"$AB,$A", "3,1"},
      {"$A.B", "1.B"},         {"$ABC", "$ABC"},   {"$A$A$A", "$A$A1"},
      {"x$;$", "x$;5"},        {"$", "5"},         {"$x$x$x $A", "$x$x$x 1"},
      {Repeat("$x", 5000) + "$A", Repeat("$x", 5000) + "1"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(PRJVARSTRAN(f.ctx, vars, in), out) << in.substr(0, 40);
  }
}

}  // namespace
}  // namespace tolvex
