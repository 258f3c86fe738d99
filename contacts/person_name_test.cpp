/*
 * Runs a table of whole names through split_formatted_name and compares the three parts of each.
 * The rows fix that a lone word is a last name and that the given and middle names may come back
 * empty.
 */
#include "contacts/person_name.h"

#include <gtest/gtest.h>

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
    // Fresh strings for each row, so a part left over from the row before cannot pass.
    std::string f, g, m;
    split_formatted_name(c.formatted, f, g, m);
    EXPECT_EQ(c.family, f) << c.formatted;
    EXPECT_EQ(c.given, g) << c.formatted;
    EXPECT_EQ(c.middle, m) << c.formatted;
  }
}
