#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

// No byte of a record may reach the terminal as a control character.
TEST(Cp437, EveryByteIsAPrintableGlyph) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    char32_t g = kCp437Glyphs[b];
    EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << "byte " << b;
    if (b != 0) {
      EXPECT_TRUE(seen.insert(g).second) << "byte " << b << " shares its glyph";
    }
  }
}

TEST(Cp437, TypedCharactersFindTheirByte) {
  EXPECT_EQ(0x82, cp437_from_unicode(U'é'));
  EXPECT_EQ(0xB1, cp437_from_unicode(U'▒'));
  EXPECT_EQ(0x01, cp437_from_unicode(U'☺'));
  EXPECT_EQ('A', cp437_from_unicode(U'A'));
  EXPECT_EQ(0x20, cp437_from_unicode(U' '));
  EXPECT_EQ(-1, cp437_from_unicode(U'€'));
}
