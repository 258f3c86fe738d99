/*
 * Checks the text helpers on literal byte strings, one test per function apart from visible, which
 * has a table of cases and a test of its limit.
 */
#include "dav/text.h"

#include <gtest/gtest.h>

namespace dav {
namespace {

TEST(DavText, MakesControlCharactersVisible) {
  // Some literals are split, as in "\xC2\x9B" "31m", because a hex escape would swallow the digits
  // that follow. C0 AF is an overlong form and ED A0 80 a surrogate, so both come out byte by
  // byte.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},
      {"Ba\xC3\xAFkal", "Ba\xC3\xAFkal"},
      {"\x1b[2Jgone", "\\x1B[2Jgone"},
      {"bell\x07", "bell\\x07"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {"back\\slash", "back\\\\slash"},
      {"\xC2\x9B" "31m", "\\u{009B}31m"},
      {"\xE2\x80\xAE" "txt.exe", "\\u{202E}txt.exe"},
      {"bad \xFF\xC3 utf8", "bad \\xFF\\xC3 utf8"},
      {"\xC0\xAF", "\\xC0\\xAF"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"del\x7F", "del\\x7F"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, visible(c.in)) << c.in;
}

TEST(DavText, CutsLongTextShort) {
  std::string cut = visible(std::string(1000, 'x'), 10);
  EXPECT_EQ(std::string(10, 'x') + "...", cut);
}

TEST(DavText, DisplayNamesLoseTheirControls) {
  EXPECT_EQ("Work ?[31m", display_text("Work \x1b[31m"));
  EXPECT_EQ("Caf\xC3\xA9", display_text("Caf\xC3\xA9"));
  EXPECT_EQ("a?b", display_text("a\xFF" "b"));
  // The last character needs two bytes and one is left, so it is dropped whole.
  EXPECT_EQ("ab", display_text("ab\xC3\xA9", 3));
}

TEST(DavText, EscapesXml) { EXPECT_EQ("a&lt;b&gt;&amp;&quot;&apos;", xml_escaped("a<b>&\"'")); }

TEST(DavText, SaysSizes) {
  EXPECT_EQ("64 MiB", size_text(64ULL << 20));
  EXPECT_EQ("256 KiB", size_text(256 << 10));
  EXPECT_EQ("1500 bytes", size_text(1500));
}

TEST(DavText, CopiesMessagesOnCharacterBoundaries) {
  char out[5];
  copy_message(out, sizeof out, "ab\xC3\xA9z");
  EXPECT_STREQ("ab\xC3\xA9", out);
  // Four bytes fit, but the fifth is a continuation byte, so the cut moves back to 3.
  copy_message(out, sizeof out, "abc\xC3\xA9");
  EXPECT_STREQ("abc", out);
}

}  // namespace
}  // namespace dav
