#include "contacts/map_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(SplitName, LastWordIsTheLastName) {
  struct Case {
    const char* formatted;
    const char* family;
    const char* given;
    const char* middle;
  } cases[] = {
      {"John Quincy Smith", "Smith", "John", "Quincy"},
      {"Cher", "Cher", "", ""},
      {"  Ada   Lovelace ", "Lovelace", "Ada", ""},
      {"Smith, John Quincy", "Smith", "John", "Quincy"},
      {"John Smith, Jr.", "Smith", "John", ""},
      {"Dr. Martin Luther King Jr.", "King", "Martin", "Luther"},
      {"Ludwig van Beethoven", "van Beethoven", "Ludwig", ""},
      {"Amelia van der Berg", "van der Berg", "Amelia", ""},
      {"Mr. Bean", "Bean", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    std::string f, g, m;
    split_name(c.formatted, f, g, m);
    EXPECT_EQ(c.family, f) << c.formatted;
    EXPECT_EQ(c.given, g) << c.formatted;
    EXPECT_EQ(c.middle, m) << c.formatted;
  }
}

TEST(RegionCode, StatesAndProvincesWrittenOut) {
  struct Case {
    const char* name;
    const char* code;
  } cases[] = {
      {"New York", "NY"},
      {"new york", "NY"},
      {"Québec", "QC"},
      {"Quebec", "QC"},
      {"British Columbia", "BC"},
      {"Colombie-Britannique", "BC"},
      {"Île-du-Prince-Édouard", "PE"},
      {"District of Columbia", "DC"},
      {"Newfoundland and Labrador", "NL"},
      {"Yorkshire", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const char* got = region_code(c.name);
    if (c.code == nullptr)
      EXPECT_EQ(nullptr, got) << c.name;
    else
      EXPECT_STREQ(c.code, got) << c.name;
  }
}

TEST(Birthday, NormalisedWhenReadable) {
  struct Case {
    const char* text;
    const char* stored;
  } cases[] = {
      {"1985-03-12", "1985-03-12"},
      {"19850312", "1985-03-12"},
      {"1985-03-12T00:00:00Z", "1985-03-12"},
      {"19850312T000000", "1985-03-12"},
      {"--03-12", "--03-12"},
      {"--0312", "--03-12"},
      {"3/12/1985", "1985-03-12"},
      {"25/12/1985", "1985-12-25"},
      {"12.03.1985", "1985-03-12"},
      {"1985/03/12", "1985-03-12"},
      {"0/0/00", ""},
      {"1985-13-01", "1985-13-01"},
      {"spring", "spring"},
      {" 1985-03-12 ", "1985-03-12"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.stored, normalise_birthday(c.text)) << c.text;
  EXPECT_TRUE(birthday_is_date("1985-03-12"));
  EXPECT_TRUE(birthday_is_date("--03-12"));
  EXPECT_FALSE(birthday_is_date("19850312"));
  EXPECT_FALSE(birthday_is_date("1985-00-12"));
  EXPECT_FALSE(birthday_is_date("--13-01"));
}

namespace {

AddressRecord map_phone(const char* number, MappedContact& m) {
  Contact c;
  c.family = "X";
  c.phones.push_back({number, 0, false, false});
  AddressRecord r;
  map_contact(c, r, m);
  return r;
}

}  // namespace

// Blanks go first, then punctuation; a digit is never dropped unreported.
TEST(MapContact, PhoneSqueezedBeforeItIsCut) {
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
  c.given = "\xC5\x81ukasz";  // Łukasz
  c.note = note;
  AddressRecord r;
  MappedContact m;
  map_contact(c, r, m);
  EXPECT_EQ("Abcdefghijklmnopqrst", std::string(r.last_name, 20));
  EXPECT_EQ("ukasz", std::string(r.first_name + 1));
  EXPECT_EQ('L', r.first_name[0]);
  EXPECT_EQ(2, m.shortened);
  EXPECT_EQ("last name, notes", m.shortened_fields);
  EXPECT_EQ(1, m.replaced);
  EXPECT_EQ("\xC5\x81", m.replaced_text);
  EXPECT_EQ("Abcdefghijklmnopqrst, Lukasz", record_name_line(r));
}

TEST(CategorySlot, MatchedLetterCaseAsideElseFirstBlank) {
  CategoryTable t{};
  std::strcpy(t.names[0], "Family");
  std::strcpy(t.names[2], "Work");
  EXPECT_EQ(0, category_slot(t, "FAMILY"));
  EXPECT_EQ(2, category_slot(t, "work"));
  EXPECT_EQ(1, category_slot(t, "Golf"));
  EXPECT_STREQ("Golf", t.names[1]);
  EXPECT_EQ(3, category_slot(t, "A very long name"));
  EXPECT_STREQ("A very lon", t.names[3]);
  for (int k = 4; k < 8; ++k) std::strcpy(t.names[k], "x");
  EXPECT_EQ(-1, category_slot(t, "Chess"));
  EXPECT_EQ(3, category_slot(t, "a very lon"));
}

TEST(CategoriesByName, GoogleGroupsLeftOutAndNoSlotReported) {
  CategoryTable t{};
  for (int k = 0; k < 7; ++k) std::snprintf(t.names[k], 11, "C%d", k + 1);
  Contact c;
  c.categories = {"* myContacts", "myContacts", "c2", "New", "Another", "System Group: Friends"};
  MappedContact m;
  EXPECT_EQ(0x82, categories_by_name(c, t, m));
  EXPECT_STREQ("New", t.names[7]);
  EXPECT_EQ("Another", m.no_slot);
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
  EXPECT_EQ("ABCDEFGHIJKLMNOPQRST, ABCDEFGHIJ Q.", record_name_line(r));
}
