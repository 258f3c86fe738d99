/*
 * Checks the ASCII, UTF-8, hex and decimal helpers against literal bytes and numbers, mostly at
 * the edges of what each accepts; the tests share no state.
 */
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
  // '[' comes right after 'Z' in ASCII, so this catches a letter range that ends one too far.
  EXPECT_EQ('[', ascii_lower('['));
}

TEST(Hex64, WrittenAndReadBack) {
  const uint64_t values[] = {0, 1, 0xfedcba9876543210ull, ~0ull};
  for (uint64_t v : values) {
    std::string text;
    append_hex64(v, text);
    EXPECT_EQ(16u, text.size());
    // Starts at 1 so that the case 0 passes only when parse_hex64 stores its result.
    uint64_t back = 1;
    EXPECT_TRUE(parse_hex64(text, back)) << text;
    EXPECT_EQ(v, back);
  }
  std::string text;
  append_hex64(0xabcull, text);
  EXPECT_EQ("0000000000000abc", text);
  uint64_t v;
  // In order: empty, too short, capital digits, a letter past f, and 17 digits.
  for (const char* bad : {"", "abc", "0000000000000ABC", "000000000000000g", "00000000000000000"})
    EXPECT_FALSE(parse_hex64(bad, v)) << bad;
}

TEST(HexBytes, TwoDigitsAByteInOrder) {
  const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff};
  std::string out = "x";
  append_hex_bytes(bytes, sizeof bytes, out);
  EXPECT_EQ("x000fa0ff", out);
}

TEST(Decimal, DigitsAndNothingElse) {
  uint64_t v = 7;
  EXPECT_TRUE(parse_decimal("0", 3, v));
  EXPECT_EQ(0u, v);
  EXPECT_TRUE(parse_decimal("3412", 4, v));
  EXPECT_EQ(3412u, v);
  // With a limit of 4, "12345" fails for its length alone; "1a" shows that a leading digit is not
  // enough.
  for (const char* bad : {"", "12345", "-1", "+1", " 1", "1 ", "1a"}) EXPECT_FALSE(parse_decimal(bad, 4, v)) << bad;
}
