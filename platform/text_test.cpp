#include "platform/text.h"

#include <gtest/gtest.h>

TEST(PlatformText, Utf8OfEachLength) {
  struct Case {
    char32_t code;
    const char* utf8;
  };
  const Case cases[] = {{U'A', "A"}, {U'\u00e9', "\xc3\xa9"}, {U'\u2592', "\xe2\x96\x92"}, {U'\U0001F600', "\xf0\x9f\x98\x80"}};
  for (const Case& c : cases) {
    std::string out;
    append_utf8(c.code, out);
    EXPECT_EQ(c.utf8, out);
  }
}

TEST(PlatformText, CaseFoldsOnlyAsciiLetters) {
  EXPECT_EQ("abc-z\xc3\x89", ascii_lowered("AbC-Z\xc3\x89"));
  EXPECT_TRUE(equals_ascii_nocase("Avery-5160", "AVERY-5160"));
  EXPECT_FALSE(equals_ascii_nocase("Avery", "Aver"));
  EXPECT_EQ('[', ascii_lower('['));
}
