#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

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

// A text job for a printer that sets text itself: the control bytes of the
// job stay, the letters above ASCII become UTF-8.
TEST(Cp437, PrintedTextAsUtf8) {
  EXPECT_EQ("Bel\xC3\xA9m, Ant\xC3\xB4nio\r\n\f", cp437_print_text_as_utf8("Bel\x82m, Ant\x93nio\r\n\f"));
  EXPECT_EQ(std::string("a\0b", 3), cp437_print_text_as_utf8(std::string_view("a\0b", 3)));
}

TEST(Cp437, FieldsGoOutAsTheirGlyphs) {
  const char field[6] = {'A', '\x82', '\x01', ' ', 0, 'x'};
  EXPECT_EQ(4u, field_length(field, sizeof field));
  EXPECT_EQ(3u, field_length(field, 3));
  std::string utf8;
  append_field_utf8(field, sizeof field, utf8);
  EXPECT_EQ("A\xC3\xA9\xE2\x98\xBA ", utf8);
  char glyph[4];
  EXPECT_EQ(3u, put_glyph(0xB1, glyph));
  EXPECT_EQ("\xE2\x96\x92", std::string(glyph, 3));
}
