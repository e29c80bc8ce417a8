#include "process/output_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace tolvex {
namespace {

// A text whose every byte says where it stands, so that a lost, doubled or
// moved piece shows.
std::string Numbered(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return text;
}

TEST(OutputBuffer, KeepsEveryByteAcrossGrowth) {
  // Pieces around the first block's size and far beyond it (several
  // doublings, into huge-page sizes).
  const std::size_t piece_sizes[] = {1, 4095, 65536, 65537, 1 << 20, 3 << 20};
  for (std::size_t piece : piece_sizes) {
    const std::string whole = Numbered(8 * piece + 3);
    OutputBuffer buffer;
    for (std::size_t at = 0; at < whole.size(); at += piece) {
      buffer.Append(std::string_view(whole).substr(at, piece));
    }
    EXPECT_EQ(buffer.size(), whole.size()) << piece;
    EXPECT_TRUE(buffer == whole) << piece;
  }
}

TEST(OutputBuffer, RoomIsFilledInPlaceAndCommittedInPart) {
  OutputBuffer buffer(std::string_view("head:"));
  std::span<char> room = buffer.Room(10);
  ASSERT_GE(room.size(), 10u);
  std::string_view tail = "tail and more";
  std::copy(tail.begin(), tail.end(), room.begin());
  buffer.Commit(4);
  EXPECT_TRUE(buffer == "head:tail");
  std::span<char> large = buffer.Room(5 << 20);  // grows, keeping what is there
  ASSERT_GE(large.size(), std::size_t{5} << 20);
  large[0] = '!';
  buffer.Commit(1);
  buffer.Commit(0);
  EXPECT_TRUE(buffer == "head:tail!");
}

TEST(OutputBuffer, CopiesAreDeepAndMovesLeaveItEmpty) {
  OutputBuffer empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_TRUE(empty == "");
  OutputBuffer original(std::string_view("one"));
  OutputBuffer copy = original;
  copy.Append("two");
  EXPECT_TRUE(original == "one");
  EXPECT_TRUE(copy == "onetwo");
  OutputBuffer moved = std::move(copy);
  EXPECT_TRUE(moved == "onetwo");
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): moved-from state is defined
  copy = moved;
  moved = OutputBuffer(std::string_view("three"));
  EXPECT_TRUE(copy == "onetwo");
  EXPECT_TRUE(moved == "three");
}

}  // namespace
}  // namespace tolvex
