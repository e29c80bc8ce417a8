/*
 * Checks how variable references in a text are expanded and what is printed when one cannot be.
 * The fixture puts real variables into the process environment before each test, where ENVVARSTRAN
 * finds them. Each test compares the returned text and also what the console behind the context
 * has captured.
 */
#include "process/environment_variables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/context.h"
#include "os/os.h"

namespace tolvex {
namespace {

// Sets the variables for one test and unsets them afterwards.
class EnvVariables : public ::testing::Test {
 protected:
  EnvVariables() : ctx(Platform::Windows(), console) {
    Set("TVX_HB", "C:\\hb");
    Set("TVX_INNER", "%TVX_HB%\\lib");
    Set("TVX_DINNER", "x$TVX_HB");
    Set("TVX_BLANK", " \t");
    Set("TVX_SELF", "%TVX_SELF%x");
    Set("TVX_DSELF", "a$TVX_DSELF");
    os::UnsetEnv("TVX_NONE");
  }
  ~EnvVariables() override {
    for (const auto& name : names_) os::UnsetEnv(name);
  }
  void Set(const std::string& name, const std::string& value) {
    os::SetEnv(name, value);
    names_.push_back(name);
  }

  // Declared before ctx because members are initialised in that order and ctx is constructed with
  // it.
  CapturedConsole console;
  Context ctx;

 private:
  std::vector<std::string> names_;
};

struct ExpandCase {
  std::string in, out, printed;
};

TEST_F(EnvVariables, ExpandsPercentThenDollarReferences) {
  // A value is expanded again: $TVX_DINNER gives x$TVX_HB, then xC:\hb. The first failure ends the
  // work but keeps what was already replaced, so "%TVX_HB% 50%" comes back as "C:\hb 50%". A comma
  // does not end a dollar name, hence the failed lookup of "TVX_HB,x".
  const ExpandCase cases[] = {
      {"plain text", "plain text", ""},
      {"%TVX_HB%\\bin", "C:\\hb\\bin", ""},
      {"$TVX_HB\\include", "C:\\hb\\include", ""},
      {"$TVX_HB.x", "C:\\hb.x", ""},
      {"$TVX_HB/a $TVX_HB", "C:\\hb/a C:\\hb", ""},
      {"%TVX_HB%;%TVX_HB%", "C:\\hb;C:\\hb", ""},
      {"%TVX_INNER%", "C:\\hb\\lib", ""},
      {"$TVX_DINNER", "xC:\\hb", ""},
      {"%TVX_HB%,$TVX_HB,x", "C:\\hb,$TVX_HB,x", "\r\nVariable does not exist\r\nTVX_HB,x"},
      {"a%TVX_HB", "a%TVX_HB", "\r\nWrong line in ini\r\na%TVX_HB"},
      {"%TVX_HB% 50%", "C:\\hb 50%", "\r\nWrong line in ini\r\nC:\\hb 50%"},
      {"%%", "%%", "\r\nVariable does not exist\r\n"},
      {"x$", "x$", "\r\nVariable does not exist\r\n"},
      {"$.x", "$.x", "\r\nVariable does not exist\r\n.x"},
      {"%TVX_NONE%\\%TVX_HB%", "%TVX_NONE%\\%TVX_HB%", "\r\nVariable does not exist\r\nTVX_NONE"},
      {"%TVX_BLANK%", "%TVX_BLANK%", "\r\nVariable does not exist\r\nTVX_BLANK"},
      {"%TVX_HB%%TVX_NONE% $TVX_HB", "C:\\hb%TVX_NONE% $TVX_HB",
       "\r\nVariable does not exist\r\nTVX_NONE"},
      {"a%b $TVX_HB", "a%b $TVX_HB", "\r\nWrong line in ini\r\na%b $TVX_HB"},
  };
  for (const auto& c : cases) {
    console.text.clear();
    EXPECT_EQ(ENVVARSTRAN(ctx, c.in), c.out) << c.in;
    EXPECT_EQ(console.text, c.printed) << c.in;
  }
}

// Every replacement puts the reference back with one more x behind it, so the count of x equals
// the bound. Reaching it prints nothing and leaves the later $TVX_HB unexpanded.
TEST_F(EnvVariables, SelfReferenceStopsAfterTheBound) {
  EXPECT_EQ(ENVVARSTRAN(ctx, "%TVX_SELF%$TVX_HB"),
            "%TVX_SELF%" + std::string(kMaxReplacements, 'x') + "$TVX_HB");
  EXPECT_EQ(ENVVARSTRAN(ctx, "$TVX_DSELF"), std::string(kMaxReplacements, 'a') + "$TVX_DSELF");
  EXPECT_EQ(console.text, "");
}

}  // namespace
}  // namespace tolvex
