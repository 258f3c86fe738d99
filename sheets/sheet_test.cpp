/*
 * Checks how a typed name becomes a sheet, and tests the page-name and edit-distance helpers
 * directly. The lookup tests call find_sheet and compare its result code, then the sheet it filled
 * in or the names in `nearest`. Two tests write glabels templates into a fresh folder under /tmp,
 * put that folder in a SheetCatalogue, and remove file and folder at the end. The other lookup
 * tests use an empty catalogue, so their results rest on the built-in table alone.
 */
#include "sheets/sheet.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

TEST(Sheet, BuiltInNamesInAnyCase) {
  SheetCatalogue none;  // no template folders
  Sheet s;
  std::vector<std::string> nearest;
  std::string error;
  // The typed name is put in small letters before it is compared, and an exact built-in name
  // returns before any template folder is read.
  ASSERT_EQ(SheetLookup::Found, find_sheet(none, "AVERY-L7160", s, nearest, error));
  EXPECT_EQ("avery-l7160", s.name);
  EXPECT_EQ("iso_a4_210x297mm", s.media);
  ASSERT_EQ(SheetLookup::Found, find_sheet(none, "avery-8160", s, nearest, error));
  EXPECT_EQ("na_letter_8.5x11in", s.media);
}

TEST(Sheet, UnknownNamesGiveTheNearest) {
  SheetCatalogue none;
  // Each typed name must match no sheet even by its part alone, or the lookup would not be
  // Unknown. "avery5136" is two edits from avery-5163: a dash put in and 36 swapped to 63.
  struct Case {
    const char* typed;
    const char* first;
  } cases[] = {
      {"avery-5106", "avery-5160"},
      {"5106", "avery-5160"},
      {"avery5136", "avery-5163"},
      {"l7106", "avery-l7160"},
      {"avery-l7652", "avery-l7651"},
  };
  for (const Case& c : cases) {
    Sheet s;
    std::vector<std::string> nearest;
    std::string error;
    ASSERT_EQ(SheetLookup::Unknown, find_sheet(none, c.typed, s, nearest, error)) << c.typed;
    // Stops the test before nearest[0] is read from a list that could be empty.
    ASSERT_EQ(5u, nearest.size()) << c.typed;
    EXPECT_EQ(c.first, nearest[0]) << c.typed;
  }
}

// Sheets by the name on the box: the whole name or the part alone, letter
// case, blanks, dashes and the maker's name aside; a name that two sheets
// answer to is refused with both; a glabels-data template of a built-in
// product finds the built-in sheet and is not listed again.
TEST(Sheet, NamesAsOnTheBox) {
  // mkdtemp writes the unique letters over the X's, so this has to be a writable array.
  char name[] = "/tmp/quorbel-catalogue-XXXXXX";
  std::string folder = mkdtemp(name);
  auto label = [](const char* brand, const char* part) {
    return std::string("<Template brand=\"") + brand + "\" part=\"" + part +
           "\" size=\"A4\" _description=\"x\">\n<Label-rectangle id=\"0\" width=\"1in\" height=\"1in\">"
           "<Layout nx=\"1\" ny=\"1\" x0=\"0\" y0=\"0\"/></Label-rectangle></Template>\n";
  };
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // lookup reads it. X-1 and X1 both compare as "x1" once dashes are dropped, which makes the part
  // alone ambiguous.
  std::ofstream(folder + "/box.template") << "<Glabels-templates>\n" + label("Avery", "7160") +
                                                 label("Testco", "X-1") + label("Otherco", "X1") +
                                                 label("Testco", "9999") + "</Glabels-templates>\n";
  SheetCatalogue catalogue{{folder}};
  struct Case {
    const char* typed;
    SheetLookup lookup;
    std::vector<std::string> names;  // the sheet found, or the sheets it could be
  } cases[] = {
      {"5160", SheetLookup::Found, {"avery-5160"}},
      {"Avery 5160", SheetLookup::Found, {"avery-5160"}},
      {"avery5160", SheetLookup::Found, {"avery-5160"}},
      {"AVERY-5160", SheetLookup::Found, {"avery-5160"}},
      {"L7160", SheetLookup::Found, {"avery-l7160"}},
      {"Avery L7160", SheetLookup::Found, {"avery-l7160"}},
      {"avery-7160", SheetLookup::Found, {"avery-l7160"}},  // glabels-data's name for it
      {"7160", SheetLookup::Found, {"avery-l7160"}},
      {"j8160", SheetLookup::Found, {"avery-j8160"}},
      {"8160", SheetLookup::Found, {"avery-8160"}},
      {"zweckform 3475", SheetLookup::Found, {"zweckform-3475"}},
      {"9999", SheetLookup::Found, {"testco-9999"}},
      {"Testco X-1", SheetLookup::Found, {"testco-x-1"}},
      {"x-1", SheetLookup::Several, {"otherco-x1", "testco-x-1"}},
      {"X1", SheetLookup::Several, {"otherco-x1", "testco-x-1"}},
      {"", SheetLookup::Unknown, {}},
  };
  for (const Case& c : cases) {
    Sheet s;
    std::vector<std::string> nearest;
    std::string error;
    ASSERT_EQ(c.lookup, find_sheet(catalogue, c.typed, s, nearest, error)) << c.typed << " " << error;
    // An Unknown result has no names to compare: the empty string only has to match nothing.
    if (c.lookup == SheetLookup::Found) {
      EXPECT_EQ(c.names[0], s.name) << c.typed;
    } else if (c.lookup == SheetLookup::Several) {
      // The order counts too: templates are offered in name order, so otherco comes before testco.
      EXPECT_EQ(c.names, nearest) << c.typed;
    }
  }
  std::vector<Sheet> sheets;
  std::string error;
  ASSERT_TRUE(all_sheets(catalogue, sheets, error));
  // Four templates are written but three are added, as avery-7160 is another name of the built-in
  // avery-l7160.
  EXPECT_EQ(builtin_sheets().size() + 3, sheets.size());
  EXPECT_TRUE(std::none_of(sheets.begin(), sheets.end(), [](const Sheet& s) { return s.name == "avery-7160"; }));
  unlink((folder + "/box.template").c_str());
  rmdir(folder.c_str());
}

TEST(Sheet, TemplatesAfterTheBuiltInSheets) {
  char name[] = "/tmp/quorbel-catalogue-XXXXXX";
  std::string folder = mkdtemp(name);
  std::ofstream(folder + "/mine.template")
      << "<Glabels-templates>\n"
         "<Template brand=\"Avery\" part=\"5160\" size=\"A4\" _description=\"not the real one\">\n"
         "<Label-rectangle id=\"0\" width=\"1in\" height=\"1in\"><Layout nx=\"1\" ny=\"1\" x0=\"0\" y0=\"0\"/>"
         "</Label-rectangle></Template>\n"
         "<Template brand=\"Mine\" part=\"1\" size=\"A4\" _description=\"mine\">\n"
         "<Label-rectangle id=\"0\" width=\"1in\" height=\"1in\"><Layout nx=\"1\" ny=\"1\" x0=\"0\" y0=\"0\"/>"
         "</Label-rectangle></Template>\n"
         "</Glabels-templates>\n";
  SheetCatalogue catalogue{{folder}};
  Sheet s;
  std::vector<std::string> nearest;
  std::string error;
  ASSERT_EQ(SheetLookup::Found, find_sheet(catalogue, "mine-1", s, nearest, error)) << error;
  EXPECT_EQ("mine", s.description);
  ASSERT_EQ(SheetLookup::Found, find_sheet(catalogue, "avery-5160", s, nearest, error));
  EXPECT_EQ("Address labels", s.description);  // the built-in sheet wins
  // One changed character separates mine-2 from mine-1, closer than any built-in name.
  ASSERT_EQ(SheetLookup::Unknown, find_sheet(catalogue, "mine-2", s, nearest, error));
  EXPECT_EQ("mine-1", nearest[0]);

  std::vector<Sheet> sheets;
  ASSERT_TRUE(all_sheets(catalogue, sheets, error));
  EXPECT_EQ(builtin_sheets().size() + 1, sheets.size());
  EXPECT_EQ("mine-1", sheets.back().name);

  // A broken file stops only lookups that need the templates.
  std::ofstream(folder + "/mine.template") << "<Glabels-templates>\n<Template>\n";
  EXPECT_EQ(SheetLookup::Found, find_sheet(catalogue, "avery-5160", s, nearest, error));
  // This name is not built in, so the lookup has to read the folder and meets the broken file.
  EXPECT_EQ(SheetLookup::BadTemplates, find_sheet(catalogue, "mine-1", s, nearest, error));
  EXPECT_EQ(folder + "/mine.template:2: not well-formed XML: Start-end tags mismatch", error);
  EXPECT_FALSE(all_sheets(catalogue, sheets, error));
  unlink((folder + "/mine.template").c_str());
  rmdir(folder.c_str());
}

// Sizes are in points, 72 to the inch: 684 x 297 is 9.5 x 4.125 inches, an envelope lying on its
// side, which is turned upright before the names are compared.
TEST(Sheet, MediaNames) {
  struct Case {
    double width;
    double height;
    const char* name;
  } cases[] = {
      {612, 792, "na_letter_8.5x11in"},
      {792, 612, "na_letter_8.5x11in"},
      {595.2756, 841.8898, "iso_a4_210x297mm"},
      {684, 297, "na_number-10_4.125x9.5in"},
      {283.4646, 566.9291, "custom_100x200mm_100x200mm"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.name, pwg_media_name(c.width, c.height));
}

TEST(Sheet, NameDistance) {
  EXPECT_EQ(0, name_distance("avery-5160", "avery-5160"));
  EXPECT_EQ(1, name_distance("avery-516", "avery-5160"));
  EXPECT_EQ(1, name_distance("avery-5106", "avery-5160"));
  // Delete the 0, then append one: 5016, 516, 5160.
  EXPECT_EQ(2, name_distance("avery-5016", "avery-5160"));
  // With an empty first name the table's starting row is the answer: one insertion for each
  // character.
  EXPECT_EQ(4, name_distance("", "abcd"));
  // Change k to s and e to i, then add g.
  EXPECT_EQ(3, name_distance("kitten", "sitting"));
}
