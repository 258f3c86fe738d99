/*
 * Checks the text the writers produce and that it can be read back. The smaller tests build
 * records with make_record and compare the output, or a piece of it, with literal text. The round
 * trip writes 300 records filled with byte values from 1 to 255 as vCard 3, vCard 4 and Quorbel
 * CSV, reads each text through import_text and compares records and category table as memory. For
 * abook and Google CSV the text alone is checked, with card entries passed beside the records.
 */
#include "contacts/categories.h"
#include "contacts/contact_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "contacts/charset.h"
#include "contacts/contact_reader.h"
#include "contacts/map_record.h"

namespace {

// Fields come in the order of `targets`, and those left off the end stay zero. A longer text is
// cut at the field's width; one that fills it, such as "IL" in two bytes, has no 0 byte after it.
AddressRecord make_record(std::vector<std::string> fields, CategoryMask categories = 0) {
  AddressRecord r{};
  char* targets[] = {r.last_name, r.first_name, r.middle_name,  r.address,  r.city,
                     r.state,     r.zip_code,   r.phone_number, r.birthday, r.notes};
  // These widths stand in the same order as `targets` and have to follow a change to the record's
  // fields.
  size_t widths[] = {20, 20, 20, 40, 20, 2, 5, 13, 10, 40};
  for (size_t i = 0; i < fields.size() && i < 10; ++i)
    std::memcpy(targets[i], fields[i].data(), std::min(fields[i].size(), widths[i]));
  r.categories = categories;
  return r;
}

std::string write_one(ExportFormat format, const AddressRecord& r, const CategoryTable& t) {
  std::string out;
  write_contacts(format, {&r}, t, out);
  return out;
}

// Every line of a vCard ends in CR LF and holds at most 75 octets.
void expect_folded(const std::string& card) {
  size_t at = 0;
  while (at < card.size()) {
    size_t end = card.find("\r\n", at);
    ASSERT_NE(std::string::npos, end);
    // The length leaves out the CR LF, so a line of exactly 75 octets passes.
    EXPECT_LE(end - at, 75u) << card.substr(at, end - at);
    // Never cut inside a UTF-8 character.
    if (end + 3 < card.size() && card[end + 2] == ' ') {
      // UTF-8 continuation bytes have 10 as their top two bits, which the mask turns into 0x80.
      // The first octet after the blank must not be one of them.
      EXPECT_NE(0x80, static_cast<unsigned char>(card[end + 3]) & 0xC0);
    }
    at = end + 2;
  }
}

// Imports text the way the import job does: Quorbel's own names and numbers
// when they agree with the table.
std::vector<AddressRecord> import_text(const std::string& text, CategoryTable& table) {
  std::vector<AddressRecord> out;
  ContactReader reader;
  EXPECT_TRUE(start_reading(reader, text, ContactFormat::Auto)) << reader.error;
  Contact c;
  MappedContact m;
  bool decided = false, numbers = false;
  for (;;) {
    ReadStep step = read_contact(reader, c);
    // A malformed contact fails the test and also ends the loop, so the records read before it are
    // still returned.
    EXPECT_NE(ReadStep::Malformed, step) << reader.error_line << ": " << reader.error;
    if (step != ReadStep::Contact) break;
    AddressRecord r;
    map_contact(c, r, m);
    // Settled once, by the first contact that brings category names, and kept for the later ones,
    // because the writers send the names with the first record alone. Without agreement, or for a
    // contact without numbers, the categories are found by name.
    if (c.has_category_names && !decided) {
      decided = true;
      numbers = adopt_category_names(c, table);
    }
    r.categories = numbers && c.has_category_numbers ? c.category_numbers : categories_by_name(c, table, m);
    out.push_back(r);
  }
  return out;
}

}  // namespace

// 0x05 sets bits 0 and 2, which go out as the numbers 1 and 3. Commas, semicolons and backslashes
// inside a value are escaped, while the semicolons that separate the parts of N, ADR and the name
// table are not.
TEST(VcardWriter, OneCard) {
  CategoryTable t{};
  std::strcpy(t.names[0], "Family");
  std::strcpy(t.names[2], "Work, Golf");
  AddressRecord r = make_record(
      {"Smith", "John", "Quincy", "12 Elm St", "Springfield", "IL", "62704", "555-1234", "1961-05-04", "a;b\\c"}, 0x05);
  EXPECT_EQ(
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;John;Quincy;;\r\nFN:John Quincy Smith\r\n"
      "ADR;TYPE=HOME:;;12 Elm St;Springfield;IL;62704;\r\nTEL;TYPE=HOME,VOICE:555-1234\r\nBDAY:1961-05-04\r\n"
      "NOTE:a\\;b\\\\c\r\nCATEGORIES:Family,Work\\, Golf\r\nX-QUORBEL-CATEGORIES:13\r\n"
      "X-QUORBEL-CATEGORY-NAMES:Family;;Work\\, Golf;;;;;\r\nEND:VCARD\r\n",
      write_one(ExportFormat::Vcard3, r, t));
  std::string v4 = write_one(ExportFormat::Vcard4, r, t);
  EXPECT_NE(std::string::npos, v4.find("VERSION:4.0\r\n"));
  EXPECT_NE(std::string::npos, v4.find("BDAY:19610504\r\n"));
  EXPECT_NE(std::string::npos, v4.find("ADR;TYPE=home:"));
}

// A date may lack its year, as --07-04 does. 19610504 has no hyphens and must stay text: as a BDAY
// it would look the same as what version 4 writes for 1961-05-04.
TEST(VcardWriter, BirthdayThatIsNoDateTravelsInItsOwnProperty) {
  CategoryTable t{};
  struct Case {
    const char* birthday;
    const char* v3;
    const char* v4;
  } cases[] = {
      {"--07-04", "BDAY:--07-04\r\n", "BDAY:--0704\r\n"},
      {"spring 70", "X-QUORBEL-BIRTHDAY:spring 70\r\n", "X-QUORBEL-BIRTHDAY:spring 70\r\n"},
      {"19610504", "X-QUORBEL-BIRTHDAY:19610504\r\n", "X-QUORBEL-BIRTHDAY:19610504\r\n"},
  };
  for (const Case& c : cases) {
    AddressRecord r = make_record({"X", "", "", "", "", "", "", "", c.birthday});
    EXPECT_NE(std::string::npos, write_one(ExportFormat::Vcard3, r, t).find(c.v3)) << c.birthday;
    EXPECT_NE(std::string::npos, write_one(ExportFormat::Vcard4, r, t).find(c.v4)) << c.birthday;
  }
}

TEST(VcardWriter, FoldsAt75OctetsOnACharacterBoundary) {
  // Forty bytes that are each two or three octets in UTF-8.
  std::string notes;
  for (int i = 0; i < 40; ++i) notes.push_back(static_cast<char>(i % 2 ? 0x82 : 0xB0));
  // "NOTE:" and 68 letters make 73 octets, so the first two-octet character ends exactly at 75 and
  // stays. The second moves whole to the next line.
  std::string line = "NOTE:" + std::string(68, 'x') + "\xC3\xA9\xC3\xA9";
  std::string out;
  append_folded_line(line, out);
  EXPECT_EQ("NOTE:" + std::string(68, 'x') + "\xC3\xA9\r\n \xC3\xA9\r\n", out);
  out.clear();
  append_folded_line(std::string(75, 'a'), out);
  EXPECT_EQ(std::string(75, 'a') + "\r\n", out);
  out.clear();
  append_folded_line(std::string(76, 'a'), out);
  EXPECT_EQ(std::string(75, 'a') + "\r\n a\r\n", out);
  CategoryTable t{};
  expect_folded(write_one(ExportFormat::Vcard3, make_record({"X", "", "", "", "", "", "", "", "", notes}), t));
}

// The three cells run together in the expected text because append_csv_cell writes no comma
// between them.
TEST(CsvWriter, QuotedOnlyWhenNeeded) {
  std::string out;
  append_csv_cell("plain", out);
  append_csv_cell("a,b", out);
  append_csv_cell("say \"hi\"", out);
  EXPECT_EQ("plain\"a,b\"\"say \"\"hi\"\"\"", out);
}

// 0x81 sets the first and the last category, hence "18". The second row has neither categories nor
// the table, yet keeps its 19 commas.
TEST(CsvWriter, QuorbelLayoutWithTheTableOnTheFirstRow) {
  CategoryTable t{};
  std::strcpy(t.names[0], "Family");
  std::strcpy(t.names[7], "Last");
  AddressRecord a = make_record({"Smith", "John", "", "1 A St, Apt 2"}, 0x81);
  AddressRecord b = make_record({"Doe"}, 0x00);
  std::string out;
  write_contacts(ExportFormat::QuorbelCsv, {&a, &b}, t, out);
  EXPECT_EQ(
      "Last Name,First Name,Middle Name,Address,City,State,Zip Code,Phone,Birthday,Notes,Categories,"
      "Category Numbers,Category 1,Category 2,Category 3,Category 4,Category 5,Category 6,Category 7,Category 8\r\n"
      "Smith,John,,\"1 A St, Apt 2\",,,,,,,Family ::: Last,18,Family,,,,,,,Last\r\n"
      "Doe,,,,,,,,,,,,,,,,,,,\r\n",
      out);
}

// Quorbel's own formats bring every byte a field can hold back as it was,
// and the category names and numbers with it.
TEST(RoundTrip, EveryByteValueInEveryField) {
  // The fixed seed gives the same records on each run, so a failure can be repeated.
  std::mt19937 random(20261222);
  std::vector<AddressRecord> records;
  // Each byte value 1 to 255 at least once in each field, then random ones.
  for (int n = 0; n < 300; ++n) {
    AddressRecord r{};
    char* fields[] = {r.last_name, r.first_name, r.middle_name,  r.address,  r.city,
                      r.state,     r.zip_code,   r.phone_number, r.birthday, r.notes};
    size_t widths[] = {20, 20, 20, 40, 20, 2, 5, 13, 10, 40};
    for (int f = 0; f < 10; ++f) {
      // The first 30 records fill each field to its width, leaving no 0 byte to end it; the others
      // have a length from 1 to the width. Byte 0 is kept out of the values, as it would end the
      // field early.
      size_t length = n < 30 ? widths[f] : 1 + random() % widths[f];
      for (size_t i = 0; i < length; ++i)
        fields[f][i] = static_cast<char>(n < 30 ? 1 + (n * 40 + i * 7 + f) % 255 : 1 + random() % 255);
    }
    r.categories = static_cast<CategoryMask>(random());
    records.push_back(r);
  }
  CategoryTable table{};
  // Category k gets 10 - k bytes, but k == 4 stays empty. A record with that bit set has no name
  // to carry it, so it depends on the category numbers to come back.
  for (int k = 0; k < 8; ++k)
    for (int i = 0; i < (k == 4 ? 0 : 10 - k); ++i) table.names[k][i] = static_cast<char>(1 + (k * 31 + i * 11) % 255);
  // The pointers are taken once `records` is complete, since a vector that grows can move its
  // elements.
  std::vector<const AddressRecord*> pointers;
  for (const AddressRecord& r : records) pointers.push_back(&r);
  for (ExportFormat format : {ExportFormat::Vcard3, ExportFormat::Vcard4, ExportFormat::QuorbelCsv}) {
    std::string out;
    write_contacts(format, pointers, table, out);
    if (format != ExportFormat::QuorbelCsv) expect_folded(out);
    ASSERT_TRUE(is_utf8(out));
    // The import starts from an empty table, so the names compared at the end must have come from
    // the text.
    CategoryTable back{};
    std::vector<AddressRecord> imported = import_text(out, back);
    ASSERT_EQ(records.size(), imported.size()) << static_cast<int>(format);
    // The comparison takes in the bytes behind a short field's end as well, so the import has to
    // leave those zero.
    for (size_t i = 0; i < records.size(); ++i)
      ASSERT_EQ(0, std::memcmp(&records[i], &imported[i], sizeof(AddressRecord)))
          << "format " << static_cast<int>(format) << " record " << i;
    EXPECT_EQ(0, std::memcmp(&table, &back, sizeof table)) << static_cast<int>(format);
  }
}

namespace {

// An abook entry from a kept card: every e-mail address and phone, each
// value on its one line, and a column only under a name abook could have
// given it.
TEST(AbookWriter, AnEntryFromItsCard) {
  CategoryTable t{};
  // The city is "Springf" here and "Springfield" in the card, so the expected text shows which of
  // the two was written.
  AddressRecord r = make_record({"Lee", "Ann", "", "1 Main St", "Springf", "IL", "62704", "555-0100"});
  CardEntry e;
  e.from_card = true;
  e.name = "Ann Lee";
  e.whole.street = "1 Main St";
  e.whole.city = "Springfield";
  e.whole.region = "Illinois";
  e.whole.postcode = "62704-1234";
  e.whole.country = "USA";
  e.emails = {"ann@example.org", "odd,one@example.org", "lee@example.net"};
  e.home_phone = "555-0100";
  e.mobile = "555-0111";
  e.note = "line one\nline two";
  // "custom1" is written, "Custom 2" fails for its capital and its blank, and "email" is one of
  // abook's own keys.
  e.columns = {{"custom1", "blue"}, {"Custom 2", "green"}, {"email", "not@this.one"}};
  std::string out;
  std::vector<CardEntry> entries{e};
  write_contacts(ExportFormat::Abook, {&r}, t, out, &entries);
  const std::string want =
      "[0]\nname=Ann Lee\nemail=ann@example.org,lee@example.net\naddress=1 Main St\ncity=Springfield\n"
      "state=Illinois\nzip=62704-1234\ncountry=USA\nphone=555-0100\nmobile=555-0111\nnotes=line one line two\n"
      "custom1=blue\n";
  EXPECT_NE(std::string::npos, out.find(want)) << out;
  // Without a card that could be read, the record alone, as before.
  std::string alone;
  // An entry not marked from_card must give the same text as a call without entries.
  std::vector<CardEntry> none(1);
  write_contacts(ExportFormat::Abook, {&r}, t, alone, &none);
  EXPECT_EQ(write_one(ExportFormat::Abook, r, t), alone);
}

}  // namespace

namespace {

// A Google row has the header's cells with a kept card and without one.
TEST(GoogleWriter, EveryRowHasTheHeadersCells) {
  CategoryTable t{};
  AddressRecord r = make_record({"Lee", "Ann", "", "1 Main St", "Springf", "IL", "62704", "555-0100"});
  CardEntry e;
  e.from_card = true;
  e.whole.last = "Lee";
  e.whole.city = "Springfield";
  e.whole.country = "USA";
  e.emails = {"ann@example.org", "lee@example.net"};
  e.note = "line one\nline two";
  e.organisation = "Acme";
  e.job_title = "Director";
  // Five phones make 31 cells a line: 17 up to the e-mail, 8 for Phone 2 to Phone 5, and 6 from
  // Nickname on. That is the 30 commas counted below.
  e.phones = {{"Work Fax", "555-0199"}, {"Mobile", "555-0111"}, {"", "555-0122"}, {"Pager", "555-0133"},
              {"Home", "555-0144"}};  // more than the four a row has room for at least
  std::vector<CardEntry> entries{e, CardEntry{}};
  std::string out;
  write_contacts(ExportFormat::GoogleCsv, {&r, &r}, t, out, &entries);
  std::vector<std::string> lines;
  // Splitting at CR LF keeps the note's bare line feed inside its row, so the header and two rows
  // give three lines.
  for (size_t at = 0, end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(out.substr(at, end - at));
  ASSERT_EQ(3u, lines.size()) << out;
  for (const std::string& line : lines)
    EXPECT_EQ(30, std::count(line.begin(), line.end(), ',')) << line;
  EXPECT_NE(std::string::npos, lines[0].find(",Phone 5 - Label,Phone 5 - Value,Nickname,")) << lines[0];
  EXPECT_NE(std::string::npos, lines[1].find(",Acme,Director")) << lines[1];
  EXPECT_NE(std::string::npos, lines[1].find(",\"line one\nline two\",,Work Fax,555-0199,")) << lines[1];
  // The phone without a label still takes its two cells, which shows as two commas before its
  // number.
  EXPECT_NE(std::string::npos,
            lines[1].find(",USA,ann@example.org ::: lee@example.net,Mobile,555-0111,,555-0122,Pager,555-0133,Home,555-0144,"))
      << lines[1];
}

}  // namespace
