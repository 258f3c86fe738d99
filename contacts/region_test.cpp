/*
 * Checks region_code on names that vary in letter case, accents, hyphens and language, and on two
 * that must give nullptr.
 */
#include "contacts/region.h"

#include <gtest/gtest.h>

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
    // STREQ compares characters; equal literals in two files may have different addresses.
    if (c.code == nullptr)
      EXPECT_EQ(nullptr, got) << c.name;
    else
      EXPECT_STREQ(c.code, got) << c.name;
  }
}
