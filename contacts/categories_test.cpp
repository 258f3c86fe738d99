/*
 * Checks how names find slots, which names are left out and what is reported when the table is
 * full. Each case starts from a zeroed table, whose slots are all blank, and fills in just the
 * names it needs. Expected masks are written in hex, bit k standing for slot k.
 */
#include "contacts/categories.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

TEST(CategorySlot, MatchedLetterCaseAsideElseFirstBlank) {
  CategoryTable t{};
  std::strcpy(t.names[0], "Family");
  std::strcpy(t.names[2], "Work");
  EXPECT_EQ(0, category_slot(t, "FAMILY"));
  EXPECT_EQ(2, category_slot(t, "work"));
  EXPECT_EQ(1, category_slot(t, "Golf"));
  EXPECT_STREQ("Golf", t.names[1]);
  // Slots 0 to 2 are taken by now, so the name goes to slot 3, cut to its first 10 characters.
  EXPECT_EQ(3, category_slot(t, "A very long name"));
  EXPECT_STREQ("A very lon", t.names[3]);
  for (int k = 4; k < 8; ++k) std::strcpy(t.names[k], "x");
  EXPECT_EQ(-1, category_slot(t, "Chess"));
  // A full table still finds names it holds, even by the cut form in another letter case.
  EXPECT_EQ(3, category_slot(t, "a very lon"));
}

// The groups Google and Android give every contact, in each way their
// files write them, are theirs, not the user's.
TEST(CategoriesByName, SystemGroupsAreNoCategories) {
  const char* const groups[] = {"* myContacts", "* starred", "* Friends", "myContacts", "MYCONTACTS", "starred",
                                "Starred", "My Contacts", "my contacts", "Starred in Android", " Starred in Android ",
                                "System Group: My Contacts", "System Group: Friends"};
  for (const char* group : groups) {
    CategoryTable t{};
    Contact c;
    c.categories = {group};
    MappedContact m;
    EXPECT_EQ(0, categories_by_name(c, t, m)) << group;
    EXPECT_EQ(0, t.names[0][0]) << group;
  }
  // Near misses of the group names: "*Choir" has no blank after the asterisk, and "Starred 2" is
  // longer than the name it must equal. Each takes slot 0, hence mask 1.
  for (const char* name : {"Friends", "Starred 2", "My Contacts 2", "*Choir", "Stars"}) {
    CategoryTable t{};
    Contact c;
    c.categories = {name};
    MappedContact m;
    EXPECT_EQ(1, categories_by_name(c, t, m)) << name;
  }
}

TEST(CategoriesByName, GoogleGroupsLeftOutAndNoSlotReported) {
  CategoryTable t{};
  // Only slot 7 is left blank. "c2" matches slot 1 (0x02) and "New" takes slot 7 (0x80), which
  // makes 0x82; the names after "New" find nothing.
  for (int k = 0; k < 7; ++k) std::snprintf(t.names[k], 11, "C%d", k + 1);
  Contact c;
  c.categories = {"* myContacts", "myContacts", "c2", "New", "Another", "System Group: Friends", "Smith, Jones"};
  MappedContact m;
  EXPECT_EQ(0x82, categories_by_name(c, t, m));
  EXPECT_STREQ("New", t.names[7]);
  EXPECT_EQ("Another, Smith, Jones", m.no_slot);
  EXPECT_EQ(2, m.no_slot_count);  // a name with a comma is one name
}


TEST(CategoriesNamed, EverySlotOfTheName) {
  CategoryTable t{};
  std::strcpy(t.names[1], "Family");
  std::strcpy(t.names[4], "FAMILY");
  std::strcpy(t.names[6], "A very lon");
  // Slots 1 and 4 both match: 0x02 | 0x10 = 0x12.
  EXPECT_EQ(0x12, categories_named(t, "family"));
  EXPECT_EQ(0x40, categories_named(t, "A very long name"));
  EXPECT_EQ(0x00, categories_named(t, "Fam"));
  EXPECT_EQ(0x00, categories_named(t, ""));
}
