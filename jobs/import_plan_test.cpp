#include "jobs/import_plan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

AddressRecord person(const char* last, const char* first) {
  AddressRecord r{};
  std::memcpy(r.last_name, last, std::strlen(last));
  std::memcpy(r.first_name, first, std::strlen(first));
  return r;
}

std::string last_name(const AddressRecord& r) { return std::string(r.last_name, strnlen(r.last_name, 20)); }

constexpr const char* kCards =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;John\r\nEND:VCARD\r\n"         // in the list already
    "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:no name\r\nEND:VCARD\r\n"          // no name
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Hopper;Grace\r\nCATEGORIES:Golf\r\n"  // a new one
    "EMAIL:grace@example.com\r\nEND:VCARD\r\n";

}  // namespace

TEST(ImportPlan, RecordsTheListLacksWithTheirCategories) {
  AddressRecord list[] = {person("Smith", "John")};
  ImportTarget target{list, 1, CategoryTable{}};
  std::strcpy(target.table.names[0], "Family");
  ImportSettings settings;
  settings.categories = {"3"};
  ImportPlan plan = plan_import({{"a.vcf", kCards}}, target, settings);
  EXPECT_EQ("", plan.error);
  ASSERT_EQ(1u, plan.records.size());
  EXPECT_EQ("Hopper", last_name(plan.records[0]));
  EXPECT_EQ(0x06, plan.records[0].categories);  // Golf took slot 2; --category 3
  ASSERT_EQ(1u, plan.cards.size());
  EXPECT_EQ(0x02, plan.cards[0].categories);  // the card's base: its own Golf, so that 3 is a change
  EXPECT_STREQ("Family", plan.table.names[0]);
  EXPECT_STREQ("Golf", plan.table.names[1]);
  EXPECT_EQ(1, plan.report.count[kDuplicates]);
  EXPECT_EQ(1, plan.report.count[kNoName]);
  EXPECT_EQ(1, plan.report.count[kNotKept]);
  ASSERT_EQ(1u, plan.report.cases[kNoName].size());
  EXPECT_EQ("a.vcf line 5", plan.report.cases[kNoName][0]);  // where its card begins
  ASSERT_EQ(1u, plan.files.size());
  EXPECT_EQ("a.vcf: 3 contacts, vCard, UTF-8", plan.files[0]);
  // The inputs are the plan's alone: the list's table is as it was.
  EXPECT_EQ(0, target.table.names[1][0]);
}

TEST(ImportPlan, AFileThatCannotBeReadWholeStopsIt) {
  struct Case {
    std::string bytes;
    std::vector<std::string> categories;
    const char* error;
  } cases[] = {
      {"BEGIN:VCARD\nN:A;B\n", {}, "b.vcf: line 1: the card begun here has no END:VCARD"},
      {"", {}, "b.vcf: the file is empty"},
      {std::string("B\0E\0G\0I\0N\0:\0V\0C\0A\0R\0D\0\r\0\n\0", 26), {},
       "b.vcf: UTF-16 text without a byte-order mark: save it as UTF-8, or as UTF-16 with a byte-order mark"},
      {"First Name,Last Name\r\n", {}, "b.vcf: no contacts in the file"},
      {"\xFF\xFE\x41", {}, "b.vcf: UTF-16 text ends in half a character"},
      {kCards, {"a", "b", "c", "d", "e", "f", "g", "h", "i"}, "--category i: all eight categories have other names"},
  };
  for (const Case& c : cases) {
    ImportSettings settings;
    settings.categories = c.categories;
    ImportPlan plan = plan_import({{"a.vcf", kCards}, {"b.vcf", c.bytes}}, ImportTarget{}, settings);
    EXPECT_EQ(c.error, plan.error) << c.bytes;
  }
}

// Names that only their first 10 characters bring together are told, with
// the names; names that are the same, letter case aside, are one name.
TEST(ImportPlan, CategoryNamesCutTogetherAreTold) {
  auto card = [](const char* last, const char* categories) {
    return std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nN:") + last + ";A\r\nCATEGORIES:" + categories +
           "\r\nEND:VCARD\r\n";
  };
  struct Case {
    const char* list_name;  // the slot the list has named, if any
    std::vector<std::string> options;
    std::string cards;
    long count;
    const char* told;  // the one case, or none
  } cases[] = {
      {"", {}, card("A", "Volunteers 2024") + card("B", "Volunteers 2025"), 2,
       "Volunteers: Volunteers 2024, Volunteers 2025"},
      {"", {}, card("A", "Volunteers 2024") + card("B", "VOLUNTEERS 2024"), 0, nullptr},
      {"", {}, card("A", "Volunteers") + card("B", "Volunteers 2025"), 2, "Volunteers: Volunteers, Volunteers 2025"},
      {"Volunteers", {}, card("A", "Volunteers 2025"), 2, "Volunteers: Volunteers, Volunteers 2025"},
      {"", {"Volunteers 2026"}, card("A", "Volunteers 2025"), 2, "Volunteers: Volunteers 2026, Volunteers 2025"},
      {"", {}, card("A", "Volunteers 2024") + card("B", "Choir membership,Choir members"), 2,
       "Choir memb: Choir membership, Choir members"},
      {"", {}, card("A", "Volunteers 2024,Short"), 0, nullptr},
      {"", {}, card("A", "V\xC3\xA9lo club 2024,Velo club 2025"), 0, nullptr},  // "V\x82lo club" is not "Velo club"
      {"", {}, card("A", "Ab1234567890,Ab1234567891,Ab1234567892,Ab1234567893,Ab1234567894") +
                   card("B", "Ab1234567895,Ab1234567896,Ab1234567897,Ab1234567898,Ab1234567899,AB12345678"),
       11, "Ab12345678: Ab12345678, Ab1234567890, Ab1234567891, Ab1234567892, Ab1234567893, Ab1234567894, "
           "Ab1234567895, Ab1234567896 and 3 more"},
  };
  for (const Case& c : cases) {
    ImportTarget target{};
    std::strcpy(target.table.names[0], c.list_name);
    ImportSettings settings;
    settings.categories = c.options;
    ImportPlan plan = plan_import({{"a.vcf", c.cards}}, target, settings);
    EXPECT_EQ("", plan.error) << c.cards;
    EXPECT_EQ(c.count, plan.report.count[kFellTogether]) << c.cards;
    if (c.told == nullptr) {
      EXPECT_TRUE(plan.report.cases[kFellTogether].empty()) << c.cards;
    } else {
      ASSERT_EQ(1u, plan.report.cases[kFellTogether].size()) << c.cards;
      EXPECT_EQ(c.told, plan.report.cases[kFellTogether][0]) << c.cards;
    }
  }
}

// A blank category that records are filed under is the user's own: a new
// name takes a blank one no record uses, or none, and is told.
TEST(ImportPlan, ANewNameNeverTakesABlankCategoryInUse) {
  AddressRecord list[] = {person("Smith", "John"), person("Jones", "Ann")};
  list[0].categories = 0x01;  // category 1, unnamed
  list[1].categories = 0x04;  // category 3, unnamed
  ImportTarget target{list, 2, CategoryTable{}};
  for (int k = 4; k < kCategoryCount; ++k) std::strcpy(target.table.names[k], "Taken");
  const std::string cards =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Hopper;Grace\r\nCATEGORIES:Choir\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lovelace;Ada\r\nCATEGORIES:Chess,Golf\r\nEND:VCARD\r\n";
  struct Case {
    std::vector<std::string> options;
    CategoryMask hopper, lovelace;
    const char* slot2;  // the name category 2 takes
    int no_slot;        // names that found none
  } cases[] = {
      {{}, 0x02, 0x08, "Choir", 1},       // Choir takes 2, Chess 4; Golf finds none
      {{"4"}, 0x0A, 0x08, "Choir", 2},    // 4 given to all is in use: Chess and Golf find none
      {{"Golf"}, 0x0A, 0x02, "Golf", 1},  // --category Golf takes 2, Choir 4; Chess finds none
  };
  for (const Case& c : cases) {
    ImportSettings settings;
    settings.categories = c.options;
    ImportPlan plan = plan_import({{"a.vcf", cards}}, target, settings);
    ASSERT_EQ("", plan.error);
    ASSERT_EQ(2u, plan.records.size());
    EXPECT_EQ(c.hopper, plan.records[0].categories) << c.slot2;
    EXPECT_EQ(c.lovelace, plan.records[1].categories) << c.slot2;
    EXPECT_STREQ(c.slot2, plan.table.names[1]);
    EXPECT_EQ(0, plan.table.names[0][0]);  // 1 and 3 stay as they were
    EXPECT_EQ(0, plan.table.names[2][0]);
    EXPECT_EQ(c.no_slot, plan.report.count[kNoSlot]) << c.slot2;
  }
}

// A program that gives every card one and the same UID: each contact is
// still one of its own, with a UID of its own; the same contact twice is a
// duplicate.
TEST(ImportPlan, ContactsSharingAUidAreEachKept) {
  const std::string cards =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:same\r\nN:Hopper;Grace\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:same\r\nN:Lovelace;Ada\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:same\r\nN:Hopper;Grace\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:same\r\nN:Turing;Alan\r\nEND:VCARD\r\n";
  ImportPlan plan = plan_import({{"a.vcf", cards}}, ImportTarget{}, ImportSettings{});
  ASSERT_EQ("", plan.error);
  ASSERT_EQ(3u, plan.records.size());
  EXPECT_EQ("Lovelace", last_name(plan.records[1]));
  EXPECT_EQ("Turing", last_name(plan.records[2]));
  EXPECT_EQ(1, plan.report.count[kDuplicates]);
  EXPECT_EQ(2, plan.report.count[kSharedUid]);
  EXPECT_EQ("same", plan.cards[0].uid);
  for (size_t k : {1u, 2u}) {
    EXPECT_EQ("", plan.cards[k].uid);
    EXPECT_EQ(std::string_view::npos, plan.cards[k].card.find("UID")) << plan.cards[k].card;
    EXPECT_NE(std::string_view::npos, plan.cards[k].card.find("N:")) << plan.cards[k].card;
  }
}
