/*
 * Checks country_code over a table of spellings, covering codes, dots, stray blanks, other names
 * and text that is no country, then country_name on three codes.
 */
#include "contacts/country.h"

#include <gtest/gtest.h>

#include <string>

TEST(Country, CodesAndNamesAsAddressesWriteThem) {
  struct Case {
    const char* text;
    const char* code;  // nullptr: no country
  } cases[] = {
      {"United Kingdom", "GB"}, {"UK", "GB"},           {"U.K.", "GB"},       {"gbr", "GB"},
      {"  great   britain ", "GB"}, {"Scotland", "GB"}, {"USA", "US"},        {"U.S.A.", "US"},
      {"United States of America", "US"}, {"us", "US"}, {"Canada", "CA"},    {"CA", "CA"},
      {"Deutschland", "DE"},    {"Österreich", "AT"},   {"South Korea", "KR"}, {"Korea, Republic of", "KR"},
      {"Narnia", nullptr},      {"", nullptr},          {"U", nullptr},
  };
  for (const Case& c : cases) {
    const char* got = country_code(c.text);
    if (c.code == nullptr) {
      EXPECT_EQ(nullptr, got) << c.text;
    } else {
      // Must stop the test on nullptr, because the next line compares got as a C string.
      ASSERT_NE(nullptr, got) << c.text;
      // The std::string makes this compare characters rather than pointers.
      EXPECT_EQ(std::string(c.code), got) << c.text;
    }
  }
  EXPECT_EQ(std::string("United Kingdom"), country_name("gb"));
  EXPECT_EQ(std::string("Canada"), country_name("CA"));
  EXPECT_EQ(nullptr, country_name("ZZ"));
}
