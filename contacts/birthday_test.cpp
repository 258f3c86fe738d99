/*
 * Runs normalise_birthday() over a table of inputs with their expected stored form, then checks
 * birthday_is_date() directly on accepted and refused strings.
 */
#include "contacts/birthday.h"

#include <gtest/gtest.h>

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
  // The input is added to the failure message, since all rows share this one line.
  for (const Case& c : cases) EXPECT_EQ(c.stored, normalise_birthday(c.text)) << c.text;
  EXPECT_TRUE(birthday_is_date("1985-03-12"));
  EXPECT_TRUE(birthday_is_date("--03-12"));
  // A readable date is still refused until it has its dashes.
  EXPECT_FALSE(birthday_is_date("19850312"));
  EXPECT_FALSE(birthday_is_date("1985-00-12"));
  EXPECT_FALSE(birthday_is_date("--13-01"));
}
