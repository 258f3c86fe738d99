#include "contacts/charset.h"

#include <gtest/gtest.h>

#include <string>

TEST(Charset, DecidedFromTheBytes) {
  struct Case {
    std::string bytes;
    Charset charset;
    std::string utf8;
  } cases[] = {
      {"plain", Charset::Utf8, "plain"},
      {"\xEF\xBB\xBFwith BOM", Charset::Utf8, "with BOM"},
      {"caf\xC3\xA9", Charset::Utf8, "caf\xC3\xA9"},
      {"caf\xE9 \x80 \x93", Charset::Windows1252, "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9C"},
      {std::string("\xFF\xFEh\0\xE9\0", 6), Charset::Utf16Le, "h\xC3\xA9"},
      {std::string("\xFE\xFF\0h\xD8\x3D\xDE\x00", 8), Charset::Utf16Be, "h\xF0\x9F\x98\x80"},
      // Overlong forms and surrogates are not UTF-8.
      {"\xC0\xAF", Charset::Windows1252, "\xC3\x80\xC2\xAF"},
      {"\xED\xA0\x80", Charset::Windows1252, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    std::string converted, error;
    std::string_view out;
    Charset found;
    ASSERT_TRUE(file_text_as_utf8(c.bytes, converted, out, found, error)) << c.bytes;
    EXPECT_EQ(c.charset, found) << c.bytes;
    EXPECT_EQ(c.utf8, out) << c.bytes;
  }
  std::string converted, error;
  std::string_view out;
  Charset found;
  EXPECT_FALSE(file_text_as_utf8(std::string("\xFF\xFEh\0x", 5), converted, out, found, error));
  EXPECT_EQ("UTF-16 text ends in half a character", error);
}

TEST(Charset, NamedSetsAndUnknownOnes) {
  std::string out;
  append_from_charset(
      "G\xF6"
      "del",
      "ISO-8859-1", out);
  EXPECT_EQ(
      "G\xC3\xB6"
      "del",
      out);
  out.clear();
  append_from_charset("\x82", "CP437", out);
  EXPECT_EQ("\xC3\xA9", out);
  out.clear();
  append_from_charset("caf\xC3\xA9", "NO-SUCH-SET", out);
  EXPECT_EQ("caf\xC3\xA9", out);
  out.clear();
  append_from_charset("caf\xE9", "utf-8", out);  // says UTF-8, is not
  EXPECT_EQ("caf\xC3\xA9", out);
}
