/*
 * Checks how an address record turns into text: name, city, phone and whole address lines, plus
 * the conversion of stored bytes to UTF-8. Each table case names its fields, packs them into an
 * AddressRecord through record_of, and compares the text functions' results with literal strings,
 * blanks included. Where a rule or a line join can be chosen, the same record goes through each
 * choice, so a row shows where they part. The tests share no changing state and can run in any
 * order.
 */
#include "store/record_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/session.h"

namespace {

// Builds the record by laying the bytes of record_bytes straight over it. The copy takes sizeof r
// bytes whatever the string's length, so record_bytes must yield at least that many, and
// AddressRecord must stay trivially copyable.
AddressRecord record_of(const Fields& f) {
  AddressRecord r;
  std::string bytes = record_bytes(f);
  std::memcpy(&r, bytes.data(), sizeof r);
  return r;
}

// Labels a failed case. The slashes stay when a part is empty, so a lone middle name "Lee" shows
// as "//Lee" and can't be mistaken for a last name.
std::string what(const Fields& f) { return f.last + "/" + f.first + "/" + f.middle; }

// Twenty letters fill the last name, so the cases reach the length limits by varying only the
// middle name.
const std::string L20(20, 'L');

}  // namespace

// The rules side by side: the record panel keeps the whole middle name up
// to 38 characters of names, the printed lines up to 35.
TEST(RecordText, NameLineByRule) {
  struct Case {
    Fields f;
    std::string screen;
    std::string printed;
    std::string trimmed;  // printed, trailing blanks trimmed
  } cases[] = {
      {{"Smith", "John", "Quincy"}, "Smith, John Quincy", "Smith, John Quincy", "Smith, John Quincy"},
      {{"Smith"}, "Smith", "Smith", "Smith"},
      {{"Smith", "Ann"}, "Smith, Ann ", "Smith, Ann ", "Smith, Ann"},
      {{"Smith", "", "Lee"}, "Smith,  Lee", "Smith,  Lee", "Smith,  Lee"},
      {{"", "", "Lee"}, ",  Lee", ",  Lee", ",  Lee"},
      {{}, "", "", ""},
      // 20 + 10 + 5 = 35 and 20 + 10 + 6 = 36: where the printed lines shorten.
      {{L20, "FFFFFFFFFF", "Mmmmm"}, L20 + ", FFFFFFFFFF Mmmmm", L20 + ", FFFFFFFFFF Mmmmm",
       L20 + ", FFFFFFFFFF Mmmmm"},
      {{L20, "FFFFFFFFFF", "Mmmmmm"}, L20 + ", FFFFFFFFFF Mmmmmm", L20 + ", FFFFFFFFFF M.", L20 + ", FFFFFFFFFF M."},
      // 20 + 10 + 8 = 38 (n = 41) and 39 (n = 42): where the panel shortens.
      {{L20, "FFFFFFFFFF", "Mmmmmmmm"}, L20 + ", FFFFFFFFFF Mmmmmmmm", L20 + ", FFFFFFFFFF M.",
       L20 + ", FFFFFFFFFF M."},
      {{L20, "FFFFFFFFFF", "Mmmmmmmmm"}, L20 + ", FFFFFFFFFF M.", L20 + ", FFFFFFFFFF M.", L20 + ", FFFFFFFFFF M."},
      // Long names without a middle name: nothing for it, no ".".
      {{L20, L20}, L20 + ", " + L20 + " ", L20 + ", " + L20 + " ", L20 + ", " + L20},
      // Full fields end at their width, never in the next field.
      {{L20, std::string(20, 'F'), std::string(20, 'M')}, L20 + ", " + std::string(20, 'F') + " M.",
       L20 + ", " + std::string(20, 'F') + " M.", L20 + ", " + std::string(20, 'F') + " M."},
      // Blanks of the fields themselves are trimmed too.
      {{"Smith ", "Ann  "}, "Smith , Ann   ", "Smith , Ann   ", "Smith , Ann"},
  };
  for (const Case& c : cases) {
    AddressRecord r = record_of(c.f);
    EXPECT_EQ(c.screen, name_line(r, NameRule::Screen)) << what(c.f);
    EXPECT_EQ(c.printed, name_line(r, NameRule::Printed)) << what(c.f);
    // Trimming has to be asked for: the two calls above leave it out and keep the blank after
    // "Smith, Ann ", which is there even without a middle name.
    EXPECT_EQ(c.trimmed, name_line(r, NameRule::Printed, TrailingBlanks::Trimmed)) << what(c.f);
  }
}

// The two rules differ only when the city is empty: AfterCity then drops the state ("  62704"),
// while Always prints it without a comma ("IL  62704"). An empty state keeps its separators, so
// Rome gets three blanks before 00123. Overlong values come out cut, "STX" as "ST" and "123456" as
// "12345".
TEST(RecordText, CityLineByStateRule) {
  struct Case {
    Fields f;
    std::string after_city;
    std::string always;
  } cases[] = {
      {{"", "", "", "", "Springfield", "IL", "62704"}, "Springfield, IL  62704", "Springfield, IL  62704"},
      {{"", "", "", "", "", "IL", "62704"}, "  62704", "IL  62704"},
      {{"", "", "", "", "Rome", "", "00123"}, "Rome,   00123", "Rome,   00123"},
      {{"", "", "", "", "Springfield", "IL", ""}, "Springfield, IL  ", "Springfield, IL  "},
      {{}, "  ", "  "},
      {{"", "", "", "", std::string(20, 'C'), "STX", "123456"}, std::string(20, 'C') + ", ST  12345",
       std::string(20, 'C') + ", ST  12345"},
  };
  for (const Case& c : cases) {
    AddressRecord r = record_of(c.f);
    // These records have no names, so what() would label every one "//"; city and state tell them
    // apart.
    EXPECT_EQ(c.after_city, city_line(r, StateRule::AfterCity)) << c.f.city << "/" << c.f.state;
    EXPECT_EQ(c.always, city_line(r, StateRule::Always)) << c.f.city << "/" << c.f.state;
  }
}

TEST(RecordText, AddressBlocks) {
  // One record tells the four blocks apart. Its names total 20 + 10 + 8 = 38 letters, which the
  // panel still prints whole but Label and DirectoryEntry shorten to "M."; the envelope puts the
  // first name in front and keeps the middle name whole. The empty city shows which blocks print a
  // state without one.
  AddressRecord r = record_of({L20, "FFFFFFFFFF", "Mmmmmmmm", "12 Elm St", "", "IL", "62704", "555", "1990", "n"});
  struct Case {
    AddressBlock block;
    AddressLines lines;
  } cases[] = {
      {AddressBlock::RecordPanel, {L20 + ", FFFFFFFFFF Mmmmmmmm", "12 Elm St", "IL  62704"}},
      {AddressBlock::Label, {L20 + ", FFFFFFFFFF M.", "12 Elm St", "  62704"}},
      {AddressBlock::DirectoryEntry, {L20 + ", FFFFFFFFFF M.", "12 Elm St", "IL  62704"}},
      {AddressBlock::Envelope, {"FFFFFFFFFF Mmmmmmmm " + L20, "12 Elm St", "  62704"}},
  };
  // The cast is needed because a scoped enum has no stream output of its own.
  for (const Case& c : cases) EXPECT_EQ(c.lines, address_lines(r, c.block)) << static_cast<int>(c.block);
}

// The typeset pages join the parts that are there, as a person writes
// them; the same records by the fixed rule, beside them, keep every ", "
// and blank.
TEST(RecordText, LinesJoinedAsWritten) {
  // AsWritten changes the joining, not the block's other rules: a Label still drops the state when
  // there is no city, and 20 + 10 + 6 = 36 letters still shorten the middle name to "M.". Blanks
  // at the ends of a field go before joining, so "Smith " and " Ann " give "Smith, Ann".
  struct Case {
    Fields f;
    AddressBlock block;
    AddressLines fixed;
    AddressLines written;
  } cases[] = {
      {{"Favre", "Jean", "", "Rue 1", "Torny-le-Grand", "", "1748"}, AddressBlock::Label,
       {"Favre, Jean ", "Rue 1", "Torny-le-Grand,   1748"}, {"Favre, Jean", "Rue 1", "Torny-le-Grand 1748"}},
      {{"", "Prince"}, AddressBlock::DirectoryEntry, {", Prince ", "", "  "}, {"Prince", "", ""}},
      {{"", "", "Lee", "", "", "IL", "62704"}, AddressBlock::DirectoryEntry, {",  Lee", "", "IL  62704"},
       {"Lee", "", "IL 62704"}},
      {{"", "", "", "", "", "IL", "62704"}, AddressBlock::Label, {"", "", "  62704"}, {"", "", "62704"}},
      {{"Smith ", " Ann ", "", " 12 Elm St ", "Springfield ", "IL", "62704"}, AddressBlock::Label,
       {"Smith ,  Ann  ", " 12 Elm St ", "Springfield , IL  62704"},
       {"Smith, Ann", "12 Elm St", "Springfield, IL 62704"}},
      {{"Smith", "", "Lee", "", "Rome"}, AddressBlock::Envelope, {"Lee Smith", "", "Rome,   "},
       {"Lee Smith", "", "Rome"}},
      {{L20, "FFFFFFFFFF", "Mmmmmm"}, AddressBlock::Label, {L20 + ", FFFFFFFFFF M.", "", "  "},
       {L20 + ", FFFFFFFFFF M.", "", ""}},
  };
  for (const Case& c : cases) {
    AddressRecord r = record_of(c.f);
    // Without a third argument address_lines uses the fixed rule.
    EXPECT_EQ(c.fixed, address_lines(r, c.block)) << what(c.f);
    EXPECT_EQ(c.written, address_lines(r, c.block, LineJoin::AsWritten)) << what(c.f);
  }
}

TEST(RecordText, PhoneTextWithoutBlanks) {
  EXPECT_EQ("555-1234", phone_text(record_of({"A", "", "", "", "", "", "", " 555-1234 "})));
  EXPECT_EQ("", phone_text(record_of({"A"})));
  // The "x" lies in the field after the phone, so a read past the phone's 13 characters would show
  // up in the result.
  EXPECT_EQ(std::string(13, '9'), phone_text(record_of({"A", "", "", "", "", "", "", std::string(13, '9'), "x"})));
}

// An absent part takes its blank with it: "Smith" and "Lee" with no first name give "Lee Smith"
// with a single blank, and an empty record gives an empty line.
TEST(RecordText, NaturalNameLeavesOutEmptyNames) {
  struct Case {
    Fields f;
    std::string line;
  } cases[] = {
      {{"Smith", "John", "Quincy"}, "John Quincy Smith"},
      {{"Smith", "John"}, "John Smith"},
      {{"Smith", "", "Lee"}, "Lee Smith"},
      {{"", "Ann"}, "Ann"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, natural_name_line(record_of(c.f))) << what(c.f);
}

TEST(RecordText, Utf8TextGivesEachByteItsGlyph) {
  struct Case {
    // A hex escape swallows every hex digit after it, so a new case with a letter from a to f
    // right behind an escape must split the literal there.
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"Smith", "Smith"},
      {"M\x81ller", "M\xc3\xbcller"},                            // ü
      {"\x82t\x82", "\xc3\xa9t\xc3\xa9"},                        // été
      {"\xc9\xcd\xbb", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"},  // ╔═╗
      {"\x01", "\xe2\x98\xba"},                                  // ☺
      {"\xe1", "\xc3\x9f"},                                      // ß
      {"", ""},
  };
  // One stored byte can become two or three in UTF-8, so the result may be longer than the input;
  // even the control byte 0x01 comes out as a visible glyph.
  for (const Case& c : cases) EXPECT_EQ(c.utf8, utf8_text(c.bytes)) << c.bytes;
}

TEST(RecordText, FieldTextEndsAtTheFirstZeroOrTheWidth) {
  AddressRecord r = record_of({"Smith", std::string(20, 'F')});
  EXPECT_EQ("Smith", field_text(r.last_name));
  EXPECT_EQ(std::string(20, 'F'), field_text(r.first_name));
  EXPECT_EQ("", field_text(r.middle_name));
}
