/*
 * Checks how PRJVARSTRAN expands "$NAME" references from a list of name and value pairs. In the
 * normal mode values are put in place, and inserted text is expanded again up to a bound. In
 * script mode the references are rewritten in the syntax of the platform's shell instead.
 */
#include "project/variables.h"

#include <gtest/gtest.h>

#include "config/context.h"

namespace tolvex {
namespace {

struct PrjFixture {
  explicit PrjFixture(const Platform& platform) : ctx(platform, console) {}
  CapturedConsole console;
  Context ctx;
};

// OPT is there twice to show that the first pair wins, and the empty name matches a lone "$", as
// in "x$".
const ProjectVariables kVars = {
    {"SRC", "src\\app"}, {"OPT", "-w3"}, {"OPT", "-w1"}, {".x", "dot"}, {"", "empty"},
    {"IN", "a$OPT"},     {"SELF", "-$SELF"},
};

TEST(ProjectVariablesTest, ExpandsFirstPairAtProjectTerminators) {
  PrjFixture f(Platform::Windows());
  const std::pair<std::string, std::string> cases[] = {
      {"$SRC\\main.prg", "src\\app\\main.prg"},
      {"-b $OPT", "-b -w3"},
      {"$SRC,$OPT", "src\\app,-w3"},
      {"$SRC;$OPT:$SRC/x.$OPT", "src\\app;-w3:src\\app/x.-w3"},
      {"$NOPE\\x", "$NOPE\\x"},
      {"$.x", "dot"},
      {"x$", "xempty"},
      {"$IN", "a-w3"},
      {"$src", "$src"},
      {"no references", "no references"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(PRJVARSTRAN(f.ctx, kVars, in), out) << in;
  EXPECT_EQ(PRJVARSTRAN(f.ctx, {}, "$SRC"), "$SRC");
  EXPECT_EQ(PRJVARSTRAN(f.ctx, {{"A", "1"}}, "x$"), "x$");
  EXPECT_EQ(f.console.text, "");
}

TEST(ProjectVariablesTest, SelfReferenceStopsAfterTheBound) {
  PrjFixture f(Platform::Unix());
  // Each replacement adds one "-" and brings "$SELF" back, so the dashes count the replacements
  // made.
  EXPECT_EQ(PRJVARSTRAN(f.ctx, kVars, "$SELF"), std::string(kMaxReplacements, '-') + "$SELF");
}

TEST(ProjectVariablesTest, CreateScriptModeLeavesReferencesToTheScript) {
  struct Case {
    Platform platform;
    std::string in, out;
  } cases[] = {
      {Platform::Windows(), "$SRC\\main.prg", "%SRC%\\main.prg"},
      {Platform::Windows(), "$NOPE,$OPT", "%NOPE%,%OPT%"},
      {Platform::Windows(), "x$", "x%%"},
      {Platform::Unix(), "$SRC/main.prg", "${SRC}/main.prg"},
      {Platform::Unix(), "$NOPE,$OPT", "${NOPE},${OPT}"},
      {Platform::Unix(), "x$", "x$"},
  };
  for (const auto& c : cases) {
    PrjFixture f(c.platform);
    f.ctx.settings.mode = RunMode::kCreateScript;
    EXPECT_EQ(PRJVARSTRAN(f.ctx, kVars, c.in), c.out) << c.in;
    // With no variables at all the text stays as it is, even in script mode.
    EXPECT_EQ(PRJVARSTRAN(f.ctx, {}, c.in), c.in) << c.in;
  }
}

}  // namespace
}  // namespace tolvex
