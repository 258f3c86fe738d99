#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "store/record_text.h"
#include "sync/card_merge.h"
#include "sync/field_merge.h"

namespace {

AddressRecord rec(const char* last, const char* city, const char* phone) {
  AddressRecord r{};
  std::memcpy(r.last_name, last, std::strlen(last));
  std::memcpy(r.first_name, "Ann", 3);
  std::memcpy(r.city, city, std::strlen(city));
  std::memcpy(r.phone_number, phone, std::strlen(phone));
  return r;
}

TEST(FieldMerge, TakesEachSidesChangeAndSettlesConflictsByPolicy) {
  AddressRecord base = rec("Smith", "Springfield", "555-1");
  struct Case {
    AddressRecord local, server;
    ConflictPolicy policy;
    const char* last;
    const char* city;
    size_t conflicts;
  } cases[] = {
      {rec("Jones", "Springfield", "555-1"), rec("Smith", "Shelbyville", "555-1"), ConflictPolicy::Stop, "Jones",
       "Shelbyville", 0},
      {rec("Smith", "Ogdenville", "555-1"), rec("Smith", "Shelbyville", "555-1"), ConflictPolicy::Stop, "Smith",
       "Ogdenville", 1},
      {rec("Smith", "Ogdenville", "555-1"), rec("Smith", "Shelbyville", "555-1"), ConflictPolicy::Server, "Smith",
       "Shelbyville", 1},
      {rec("Smith", "Ogdenville", "555-1"), rec("Smith", "Shelbyville", "555-1"), ConflictPolicy::Local, "Smith",
       "Ogdenville", 1},
      {rec("Smith", "Ogdenville", "555-1"), rec("Smith", "Ogdenville", "555-1"), ConflictPolicy::Stop, "Smith",
       "Ogdenville", 0},
  };
  for (const Case& c : cases) {
    FieldMerge m = merge_fields(&base, c.local, c.server, c.policy);
    EXPECT_EQ(std::string(c.last), std::string(m.merged.last_name));
    EXPECT_EQ(std::string(c.city), std::string(m.merged.city));
    EXPECT_EQ(c.conflicts, m.conflicts.size());
  }
  AddressRecord l = base, s = base;
  l.categories = 1;
  s.categories = 4;
  EXPECT_EQ(5, merge_fields(&base, l, s, ConflictPolicy::Stop).merged.categories);
}

// Without a base nothing says which side changed a field: each field the
// two sides hold differently is a conflict, and no category is dropped.
TEST(FieldMerge, WithoutABaseEveryDifferenceIsAConflict) {
  struct Case {
    AddressRecord local, server;
    ConflictPolicy policy;
    const char* city;
    const char* phone;
    size_t conflicts;
  } cases[] = {
      {rec("Smith", "Springfield", "555-1"), rec("Smith", "Springfield", "555-1"), ConflictPolicy::Stop,
       "Springfield", "555-1", 0},
      {rec("Smith", "Ogdenville", "555-1"), rec("Smith", "Shelbyville", "555-2"), ConflictPolicy::Stop, "Ogdenville",
       "555-1", 2},
      {rec("Smith", "Ogdenville", "555-1"), rec("Smith", "Shelbyville", "555-1"), ConflictPolicy::Server,
       "Shelbyville", "555-1", 1},
      {rec("Smith", "Ogdenville", "555-1"), rec("Smith", "Shelbyville", "555-1"), ConflictPolicy::Local,
       "Ogdenville", "555-1", 1},
  };
  for (const Case& c : cases) {
    FieldMerge m = merge_fields(nullptr, c.local, c.server, c.policy);
    EXPECT_EQ(std::string(c.city), std::string(m.merged.city));
    EXPECT_EQ(std::string(c.phone), std::string(m.merged.phone_number));
    EXPECT_EQ(c.conflicts, m.conflicts.size());
  }
  AddressRecord l = rec("Smith", "Springfield", "555-1"), s = l;
  l.categories = 1;
  s.categories = 4;
  EXPECT_EQ(5, merge_fields(nullptr, l, s, ConflictPolicy::Stop).merged.categories);
}

// The full-screen program types a shorter value over a longer one and
// leaves the old value's end past the 0: "Ogden\0field". That is Ogden,
// whatever the bytes after it.
TEST(FieldMerge, WhatLiesPastAFieldsZeroIsNoChange) {
  AddressRecord base = rec("Smith", "Springfield", "555-1");
  AddressRecord typed = base;
  std::memcpy(typed.city, "Ogden", 6);
  AddressRecord clean = rec("Smith", "Ogden", "555-1");
  ASSERT_NE(0, std::memcmp(&typed, &clean, sizeof typed));
  EXPECT_TRUE(same_record_content(typed, clean));
  EXPECT_FALSE(same_record_content(typed, base));

  // The list typed Ogden, the server took it: nothing left to merge.
  FieldMerge settled = merge_fields(&typed, typed, clean, ConflictPolicy::Stop);
  EXPECT_FALSE(settled.server_changed);
  EXPECT_TRUE(settled.conflicts.empty());
  // Then the phone changes the city: the server's value comes in, no conflict.
  FieldMerge phone = merge_fields(&clean, typed, rec("Smith", "Shelbyville", "555-1"), ConflictPolicy::Stop);
  EXPECT_FALSE(phone.local_changed);
  EXPECT_TRUE(phone.conflicts.empty());
  EXPECT_EQ(std::string("Shelbyville"), std::string(phone.merged.city, 11));

  // Nor does the card change for it.
  const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:x-1\r\nN:Smith;Ann;;;\r\nFN:Ann Smith\r\n"
                           "ADR;TYPE=HOME:;;;Ogden;;;\r\nTEL:555-1\r\nEND:VCARD\r\n";
  CategoryTable table{};
  EXPECT_EQ(card, merge_record_into_card(card, clean, typed, table));
}

TEST(CardMerge, RewritesOnlyWhatChanged) {
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:x-1\r\nN:Smith;Ann;;Dr.;\r\nFN:Dr. Ann Smith\r\n"
      "item1.ADR;TYPE=HOME:;Flat 2;1 Main St;Springfield;IL;62704;USA\r\nEMAIL:a@example.org\r\n"
      "PHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\n BBBB\r\nTEL;TYPE=CELL:555-1\r\nX-PET:Rex\r\nEND:VCARD\r\n";
  AddressRecord base = rec("Smith", "Springfield", "555-1");
  CategoryTable table{};
  AddressRecord now = base;
  std::memcpy(now.city, "Ogdenville\0", 11);
  std::string out = merge_record_into_card(card, base, now, table);
  std::string want = card;
  want.replace(want.find("Springfield"), 11, "Ogdenville");
  EXPECT_EQ(want, out);
  EXPECT_EQ(card, merge_record_into_card(card, base, base, table));
  EXPECT_EQ("x-1", card_uid(card));
  EXPECT_EQ("u-2", card_uid(card_of_record(now, table, "u-2")));
}

// A phone's card that came without a UID goes up whole, with the record's.
TEST(CardMerge, AKeptCardWithoutUidGoesUpWholeWithTheRecordsUid) {
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Walker;Ann;;;\r\nFN:Ann Walker\r\nEMAIL:ann@example.org\r\n"
      "TEL;TYPE=HOME:+44 1962 777888\r\nX-PET:Rex\r\nEND:VCARD\r\n";
  AddressRecord base = rec("Walker", "Winchester", "+441962777888");
  CategoryTable table{};
  std::string up = card_for_upload(card, base, base, table, "u-9");
  EXPECT_EQ("u-9", card_uid(up));
  for (const char* kept : {"EMAIL:ann@example.org\r\n", "TEL;TYPE=HOME:+44 1962 777888\r\n", "X-PET:Rex\r\n"})
    EXPECT_NE(std::string::npos, up.find(kept)) << kept;
  // One of another UID takes the record's.
  std::string other = card;
  other.insert(other.find("N:"), "UID:old\r\n");
  EXPECT_EQ("u-9", card_uid(card_for_upload(other, base, base, table, "u-9")));
}

}  // namespace

namespace {

// A card whose N is blanks had its names read from FN: a new last name
// keeps the first name FN gave, in N and in the new FN.
TEST(CardMerge, ANewLastNameOnACardOfBlankNKeepsTheFirstName) {
  const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nFN:Hal Hotel\r\nTEL:555-8001\r\nEND:VCARD\r\n";
  CategoryTable table{};
  AddressRecord base{};
  std::memcpy(base.last_name, "Hotel", 5);
  std::memcpy(base.first_name, "Hal", 3);
  std::memcpy(base.phone_number, "555-8001", 8);
  AddressRecord now = base;
  std::memcpy(now.last_name, "Hotelier", 8);
  std::string out = merge_record_into_card(card, base, now, table);
  EXPECT_NE(std::string::npos, out.find("\r\nN:Hotelier;Hal;;;\r\n")) << out;
  EXPECT_NE(std::string::npos, out.find("\r\nFN:Hal Hotelier\r\n")) << out;
}

}  // namespace
