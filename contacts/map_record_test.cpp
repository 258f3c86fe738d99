/*
 * Runs map_contact on small contacts and checks the bytes it leaves in the record's fixed fields,
 * along with what it reports in MappedContact. The tests of duplicate_key and record_name_line
 * need no mapping: they write bytes straight into zeroed records. Fields are read by length where
 * they may be full, since a full field has no closing 0 byte.
 */
#include "contacts/map_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

AddressRecord map_phone(const char* number, MappedContact& m) {
  Contact c;
  c.family = "X";
  // The family name "X" is too short to be cut, so a shortened count of 1 can only come from the
  // phone.
  c.phones.push_back({number, 0, false, false});
  AddressRecord r;
  map_contact(c, r, m);
  return r;
}

}  // namespace

// Blanks go first, then punctuation; a digit is never dropped unreported.
TEST(MapContact, PhoneSqueezedBeforeItIsCut) {
  // The field holds 13 characters. "(905) 555-1234" is 14 and fits once its blank is gone; "+1
  // (905) 555-1234" is still 15 without blanks, so its punctuation goes too. The one with an
  // extension is 17 characters even when squeezed, so it is cut and reported.
  struct Case {
    const char* number;
    const char* stored;
    bool reported;
  } cases[] = {
      {"(905) 555-1234", "(905)555-1234", false},        {"555-1234", "555-1234", false},
      {"+1 (905) 555-1234", "+19055551234", false},      {"+1-905-555-1234", "+19055551234", false},
      {"+1 905 555 1234 x 5678", "+19055551234x", true}, {"1234567890123", "1234567890123", false},
  };
  for (const Case& c : cases) {
    MappedContact m;
    AddressRecord r = map_phone(c.number, m);
    EXPECT_EQ(c.stored, std::string(r.phone_number, strnlen(r.phone_number, 13))) << c.number;
    EXPECT_EQ(c.reported, m.shortened == 1) << c.number;
  }
}

TEST(MapContact, NoNameAtAll) {
  Contact c;
  c.note = "only a note";
  // A formatted name of nothing but blanks counts as no name.
  c.formatted = "   ";
  AddressRecord r;
  MappedContact m;
  map_contact(c, r, m);
  EXPECT_FALSE(m.has_name);
}

TEST(MapContact, FieldsCutAtTheirWidthAndCounted) {
  Contact c;
  std::string note(50, 'n');
  c.family = "Abcdefghijklmnopqrstuvwxyz";
  // Transliterating the first letter adds to replaced, not to shortened; the two cuts counted
  // below are the 26-letter last name and the note.
  c.given = "\xC5\x81ukasz";  // Łukasz
  c.note = note;
  AddressRecord r;
  MappedContact m;
  map_contact(c, r, m);
  EXPECT_EQ("Abcdefghijklmnopqrst", std::string(r.last_name, 20));
  // This reads up to a 0 byte, which works because the six letters leave room in the field.
  EXPECT_EQ("ukasz", std::string(r.first_name + 1));
  EXPECT_EQ('L', r.first_name[0]);
  EXPECT_EQ(2, m.shortened);
  EXPECT_EQ("last name, notes", m.shortened_fields);
  EXPECT_EQ(1, m.replaced);
  EXPECT_EQ("\xC5\x81", m.replaced_text);
  EXPECT_EQ("Abcdefghijklmnopqrst, Lukasz", record_name_line(r));
}

TEST(DuplicateKey, LetterCaseAndBlanksAside) {
  AddressRecord a{}, b{};
  std::memcpy(a.last_name, "Smith", 5);
  std::memcpy(a.first_name, "John", 4);
  std::memcpy(a.address, "12  Elm St", 10);
  std::memcpy(b.last_name, "SMITH ", 6);
  std::memcpy(b.first_name, " john", 5);
  std::memcpy(b.address, "12 elm st", 9);
  EXPECT_EQ(duplicate_key(a), duplicate_key(b));
  // Changing only the street must change the key, so two people of one name at different addresses
  // stay apart.
  std::memcpy(b.address, "12 elm av", 9);
  EXPECT_NE(duplicate_key(a), duplicate_key(b));
}

TEST(NameLine, TheLabelRule) {
  AddressRecord r{};
  std::memcpy(r.last_name, "Smith", 5);
  EXPECT_EQ("Smith", record_name_line(r));
  std::memcpy(r.first_name, "John", 4);
  std::memcpy(r.middle_name, "Quincy", 6);
  EXPECT_EQ("Smith, John Quincy", record_name_line(r));
  std::memcpy(r.last_name, "ABCDEFGHIJKLMNOPQRST", 20);
  std::memcpy(r.first_name, "ABCDEFGHIJ", 10);
  // With Quincy whole the line would take 39 characters, 20 + 2 + 10 + 1 + 6, so the middle name
  // shrinks to "Q."; the 18 characters of "Smith, John Quincy" stay as they are.
  EXPECT_EQ("ABCDEFGHIJKLMNOPQRST, ABCDEFGHIJ Q.", record_name_line(r));
}

// Blanks around a name's or an address's part are another program's
// layout and go; Quorbel's own files keep them, as the record's own bytes,
// except from a part that would not fit its field with them.
TEST(MapContact, BlanksAroundPartsByWhoseFileItIs) {
  struct Case {
    bool own;
    const char *city, *zip, *family, *region;
    const char *want_city, *want_zip, *want_family, *want_state;
  } cases[] = {
      {false, " Mountain View ", " 94043", " Crlf ", " CA", "Mountain View", "94043", "Crlf", "CA"},
      {false, "\tOslo", "0150 ", "Berg", "", "Oslo", "0150", "Berg", ""},
      {true, " Mountain View ", " 9404", " Crlf ", "CA", " Mountain View ", " 9404", " Crlf ", "CA"},
      {true, "  Springfield", " 94043", " Crlf", " CA", "  Springfield", "94043", " Crlf", "CA"},
      {true, " Twenty characters...", " ", "  ", "", "Twenty characters...", " ", "  ", ""},
      {true, " M\xC3\xBCnchen ", " 8033", "M\xC3\xBCller ", "", " M\x81nchen ", " 8033", "M\x81ller ", ""},
  };
  for (const Case& k : cases) {
    Contact c;
    // This flag decides the blanks: with it set, " 9404" keeps its blank because it fits the zip
    // field, while " 94043" loses it to save the last digit.
    c.quorbel_own = k.own;
    c.family = k.family;
    c.given = "G";
    ContactAddress a;
    a.city = k.city;
    a.postcode = k.zip;
    a.region = k.region;
    c.addresses.push_back(a);
    AddressRecord r;
    MappedContact m;
    map_contact(c, r, m);
    EXPECT_EQ(k.want_city, std::string(r.city, strnlen(r.city, sizeof r.city))) << k.city;
    EXPECT_EQ(k.want_zip, std::string(r.zip_code, strnlen(r.zip_code, sizeof r.zip_code))) << k.zip;
    EXPECT_EQ(k.want_family, std::string(r.last_name, strnlen(r.last_name, sizeof r.last_name))) << k.family;
    EXPECT_EQ(k.want_state, std::string(r.state, strnlen(r.state, sizeof r.state))) << k.region;
    // Giving up blanks is not a cut, so neither the shortened count nor the postcode report may
    // show it.
    EXPECT_EQ(0, m.shortened) << k.city;
    EXPECT_TRUE(m.postcode.empty()) << k.zip;
  }
}
