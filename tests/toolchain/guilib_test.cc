/*
 * Checks that a GUI library gets default libraries by the exact id "wendix", and that lookups are
 * case-sensitive too.
 */
#include "toolchain/guilib.h"

#include <gtest/gtest.h>


namespace tolvex {
namespace {

TEST(GuilibRegistry, NewGivesOnlyWendixItsDefaultLibraries) {
  GuilibRegistry registry;
  HGuilib& wendix = registry.New("wendix");
  HGuilib& capital = registry.New("Wendix");
  // A second entry with the same id is kept, but FindById still gives the first.
  HGuilib& twin = registry.New("wendix");
  EXPECT_EQ(wendix.cLibs, "wendix wdmarkup wdutil");
  EXPECT_EQ(capital.cLibs, "");
  EXPECT_TRUE(wendix.cPath.empty() && wendix.cPathInc.empty() && wendix.cPathLib.empty());
  ASSERT_EQ(registry.aList.size(), 3u);
  EXPECT_EQ(registry.FindById("wendix"), &wendix);
  EXPECT_NE(registry.FindById("wendix"), &twin);
  EXPECT_EQ(registry.FindById("Wendix"), &capital);
  EXPECT_EQ(registry.FindById("WENDIX"), nullptr);
}

}  // namespace
}  // namespace tolvex
