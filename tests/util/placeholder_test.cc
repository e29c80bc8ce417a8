/*
 * Checks that Settings built for Unix holds 21 aHelp entries.
 */
#include <gtest/gtest.h>

#include "config/settings.h"

TEST(Settings, UsageHasTwentyOneLines) {
  tolvex::Settings settings(tolvex::Platform::Unix());
  EXPECT_EQ(settings.aHelp.size(), 21u);
}
