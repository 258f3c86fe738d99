#include "contacts/charset.h"

#include <gtest/gtest.h>

#include <string>

#include "contacts/reader_state.h"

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
    ASSERT_TRUE(file_text_as_utf8(ContactFormat::Auto, c.bytes, converted, out, found, error)) << c.bytes;
    EXPECT_EQ(c.charset, found) << c.bytes;
    EXPECT_EQ(c.utf8, out) << c.bytes;
  }
  std::string converted, error;
  std::string_view out;
  Charset found;
  EXPECT_FALSE(file_text_as_utf8(ContactFormat::Auto, std::string("\xFF\xFEh\0x", 5), converted, out, found, error));
  EXPECT_EQ("UTF-16 text ends in half a character", error);
}

// A card whose FN line is `fn`, its lines ended by `eol`.
std::string card_with(const std::string& fn, const std::string& eol = "\r\n") {
  return "BEGIN:VCARD" + eol + "VERSION:3.0" + eol + "FN:" + fn + eol + "END:VCARD" + eol;
}

TEST(Charset, FoldsInsideACharacterInAVcard) {
  struct Case {
    std::string bytes;
    bool utf8;
  } cases[] = {
      {card_with("M\xC3\r\n \xBCller"), true},  // ü
      {card_with("M\xC3\n\t\xBCller"), true},
      {card_with("M\xC3\r\r\n \xBCller"), true},  // CR CR LF, as iPhones end lines
      {card_with("M\xC3\r \xBCller", "\r"), true},  // a file of CR line ends
      {card_with("5 \xE2\r\n \x82\xAC"), true},      // €, split after its first byte
      {card_with("5 \xE2\x82\n\t\xAC"), true},       // and after its second
      {card_with("\xF0\x9F\r\n \x98\x80"), true},   // 😀
      {card_with("\xF0\r\n \x9F\x98\n \x80"), true},  // two folds in one character
      {card_with("caf\xC3\xA9\r\n \xC3\xA9t\xC3\xA9"), true},  // a fold between characters
      // What a fold does not explain.
      {card_with("M\xC3\r\n\xBCller"), false},      // a line end with no blank after it
      {card_with("M\xC3\r\n\r\n \xBCller"), false},  // an empty line between
      {card_with("M\xC3\r \xBCller"), false},        // a lone CR where lines end in LF
      {card_with("M\xC3\r\n  \xBCller"), false},    // a second blank stays in the value
      {card_with("M\xC3\r\n ller"), false},
      {card_with("\xC0\r\n \xAF"), false},           // overlong
      {card_with("\xED\r\n \xA0\x80"), false},       // a surrogate
  };
  for (const Case& c : cases) {
    std::string converted, error;
    std::string_view out;
    Charset found;
    ASSERT_TRUE(file_text_as_utf8(ContactFormat::Auto, c.bytes, converted, out, found, error)) << c.bytes;
    EXPECT_EQ(c.utf8 ? Charset::Utf8 : Charset::Windows1252, found) << c.bytes;
    if (c.utf8 && c.bytes.find('\n') != std::string::npos) {
      EXPECT_EQ(c.bytes, out) << "the bytes stay as they are";
    }
    ASSERT_TRUE(file_text_as_utf8(ContactFormat::Vcard, c.bytes, converted, out, found, error));
    EXPECT_EQ(c.utf8 ? Charset::Utf8 : Charset::Windows1252, found) << c.bytes;
  }
  // Only a vCard's lines are folded.
  std::string converted, error;
  std::string_view out;
  Charset found;
  std::string csv = "Name,Notes\r\nM\xC3\r\n \xBCller,x\r\n";
  ASSERT_TRUE(file_text_as_utf8(ContactFormat::Auto, csv, converted, out, found, error));
  EXPECT_EQ(Charset::Windows1252, found);
  ASSERT_TRUE(file_text_as_utf8(ContactFormat::Csv, card_with("M\xC3\r\n \xBCller"), converted, out, found, error));
  EXPECT_EQ(Charset::Windows1252, found);
}

// A file of cards from several programs: each card UTF-8 or not on its own.
TEST(Charset, CardsOfAVcardFileDecidedOneByOne) {
  struct Case {
    std::string bytes;
    Charset found;
    std::string text;
  } cases[] = {
      {card_with("M\xC3\r\n \xBCller") + card_with("Andr\xE9"), Charset::Utf8AndWindows1252,
       card_with("M\xC3\r\n \xBCller") + card_with("Andr\xC3\xA9")},
      {card_with("Andr\xE9") + card_with("Smith") + card_with("\x80 5"), Charset::Windows1252,
       card_with("Andr\xC3\xA9") + card_with("Smith") + card_with("\xE2\x82\xAC 5")},
      {card_with("Andr\xE9", "\n") + "begin:vcard\nFN:Jos\xC3\xA9\nEND:VCARD\n", Charset::Utf8AndWindows1252,
       card_with("Andr\xC3\xA9", "\n") + "begin:vcard\nFN:Jos\xC3\xA9\nEND:VCARD\n"},
      {card_with("Andr\xE9", "\r") + card_with("Jos\xC3\xA9", "\r"), Charset::Utf8AndWindows1252,
       card_with("Andr\xC3\xA9", "\n") + card_with("Jos\xC3\xA9", "\n")},
  };
  for (const Case& c : cases) {
    std::string converted, error;
    std::string_view out;
    Charset found;
    ASSERT_TRUE(file_text_as_utf8(ContactFormat::Auto, c.bytes, converted, out, found, error)) << c.bytes;
    EXPECT_EQ(c.found, found) << c.bytes;
    EXPECT_EQ(c.text, out) << c.bytes;
  }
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

namespace {

TEST(Charset, LettersLoweredInEveryScript) {
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"\xC3\x96ZT\xC3\x9CRK", "\xC3\xB6zt\xC3\xBCrk"},   // ÖZTÜRK
      {"AY\xC5\x9E" "E", "ay\xC5\x9F" "e"},                  // AYŞE
      {"\xD0\x96\xD0\xA3\xD0\x9A", "\xD0\xB6\xD1\x83\xD0\xBA"},  // ЖУК
      {"Stra\xC3\x9F" "e", "stra\xC3\x9F" "e"},              // ß has no capital to lose
      {"a\xFF" "B", "a\xEF\xBF\xBD" "b"},                    // a stray byte as U+FFFD
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, letters_lowered(c.in)) << c.in;
}

}  // namespace
