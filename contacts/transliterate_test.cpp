#include "contacts/transliterate.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

TEST(Transliterate, KeptTransliteratedAndCounted) {
  struct Case {
    const char* utf8;
    std::string pc;
    int replaced;
  } cases[] = {
      {"abc", "abc", 0},
      {"\xC3\xA9\xC3\xBC\xC3\xB1\xC2\xA3", "\x82\x81\xA4\x9C", 0},  // é ü ñ £ are in the code page
      {"\xC5\x82\xC3\xB3"
       "d\xC5\xBA",
       "l\xA2"
       "dz",
       2},  // łódź: ó is there, ł and ź are not
      {"\xC5\x93uvre \xE2\x82\xAC", "oeuvre EUR", 2},
      {"\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x93", "\"q\" -", 3},
      {"line\r\nbreak\ttab", "line break tab", 0},
      {"zero\xE2\x80\x8Bwidth", "zerowidth", 0},
      {"e\xCC\x81", "e", 1},                        // a combining accent
      {"\xE4\xB8\xAD", "?", 1},                     // nothing near
      {"\xE2\x98\xBA\xE2\x97\x99", "\x01\x0A", 0},  // glyphs of the low bytes come back as those bytes
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(c.replaced, transliterate_to_pc(c.utf8, out)) << c.utf8;
    EXPECT_EQ(c.pc, out) << c.utf8;
  }
}

TEST(Transliterate, EveryByteGoesOutAndComesBack) {
  for (int b = 1; b < 256; ++b) {
    char field[1] = {static_cast<char>(b)};
    std::string utf8, back;
    append_field_utf8(field, 1, utf8);
    EXPECT_EQ(0, transliterate_to_pc(utf8, back)) << b;
    EXPECT_EQ(std::string(1, static_cast<char>(b)), back) << b;
  }
}
