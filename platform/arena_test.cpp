#include "platform/arena.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Whatever the sizes, small and large in turn, every piece keeps its bytes
// where it was put until the arena is cleared.
TEST(Arena, EveryPieceStaysWhereItWasPut) {
  Arena arena;
  std::vector<std::string> texts;
  std::vector<std::string_view> kept;
  for (size_t size : {1, 40, 16384, 16385, 70000, 3, 65536, 200000, 12, 60000, 60000, 5}) {
    texts.push_back(std::string(size, static_cast<char>('a' + texts.size())));
    kept.push_back(arena.keep(texts.back()));
  }
  for (int round = 0; round < 2000; ++round) {
    texts.push_back("uid-" + std::to_string(round));
    kept.push_back(arena.keep(texts.back()));
  }
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(texts[i], kept[i]) << i;
  EXPECT_TRUE(arena.keep("").empty());
  arena.clear();
  EXPECT_EQ("again", arena.keep("again"));
}

// An arena whose blocks went to another still takes pieces, of its own.
TEST(Arena, AMovedFromArenaStartsAgain) {
  Arena first;
  std::string_view kept = first.keep("in the first block");
  Arena second = std::move(first);
  EXPECT_EQ("a new one", first.keep("a new one"));  // NOLINT(bugprone-use-after-move): what is tested
  EXPECT_NE(nullptr, first.take(0));
  EXPECT_EQ("in the first block", kept);
}

}  // namespace
