/*
 * Draws the information panels and compares the screen with expected strings, one for the
 * characters of a row and one for its attributes. The Panels tests put records into a store and
 * draw through show; the PanelsAtStartUp tests run the whole program on a given data file and look
 * at the screen it has drawn when the keys run out. In an attribute string a plain colour is its
 * hexadecimal digit, such as E for Yellow, while R and V are the category highlight in colour and
 * in monochrome.
 */
#include "screen/panels.h"

#include <cstring>

#include "screen/windows.h"
#include "store/record.h"
#include "tests/support/session.h"
#include "tests/support/store_fixture.h"

namespace {

using Panels = StoreTest;

// Shows record k of the store the way the navigation does.
Screen show(uint16_t k) {
  // The screen is not cleared first, so a second call draws over what the first one left.
  // ShorterRecordLeavesNothingOfTheLongerBehind depends on that.
  state.current_record = k;
  show_current_record();
  return console_screen();
}

// `text` put into `line` from index `at` on.
std::string place(std::string line, size_t at, const std::string& text) { return line.replace(at, text.size(), text); }

// The data area of a row: columns 35 to 74.
std::string data(const Screen& s, int row) { return s.row(row, 35, 74); }

// The longest line is 20 + 2 + 20 + 3 = 45 characters and, starting at column 35, ends at column
// 79. With an empty first name the comma and both blanks stay, and with an empty middle name the
// blank after the first name stays.
TEST_F(Panels, NameLine) {
  struct Case {
    Fields f;
    std::string line;
  } cases[] = {
      {{"Smith", "John", "Quincy"}, "Smith, John Quincy"},
      // n = 20 + 15 + 8 + 3 = 46: the middle initial only
      {{"Abcdefghijklmnopqrst", "Fifteen-letters", "Middlena"}, "Abcdefghijklmnopqrst, Fifteen-letters M."},
      // n = 41 exactly: the whole middle name
      {{"Abcdefghijklmnopqrst", "Tenletters", "Eightlet"}, "Abcdefghijklmnopqrst, Tenletters Eightlet"},
      {{"Smith", "", "Quincy"}, "Smith,  Quincy"},
      {{"Smith", "", ""}, "Smith"},
      {{"Smith", "John", ""}, "Smith, John "},
      // the longest line of all, to column 79
      {{std::string(20, 'L'), std::string(20, 'F'), std::string(20, 'M')},
       std::string(20, 'L') + ", " + std::string(20, 'F') + " M."},
  };
  for (const Case& c : cases) {
    put_records({c.f});
    Screen s = show(1);
    // A line of more than 40 characters runs over the frame at column 75.
    std::string expected = c.line.size() > 40 ? pad(c.line, 45) : place(pad(c.line, 45), 40, "\xB3");
    EXPECT_EQ(expected, s.row(11, 35, 79)) << c.f.last << "/" << c.f.first << "/" << c.f.middle;
    // The part of a long line that lies over the frame and beyond it must be Yellow as well.
    EXPECT_EQ(std::string(c.line.size(), 'E'), s.attrs(11, 35, 34 + c.line.size()));
  }
}

// The comma and blank come with the city, while the two blanks before the zip do not depend on the
// state. A city without a state therefore has three blanks after its comma.
TEST_F(Panels, CityStateZipLine) {
  struct Case {
    Fields f;
    std::string line;
  } cases[] = {
      {{"X", "", "", "", "Springfield", "IL", "62701"}, "Springfield, IL  62701"},
      {{"X", "", "", "", "", "IL", "62701"}, "IL  62701"},
      {{"X", "", "", "", "Springfield", "", "62701"}, "Springfield,   62701"},
      {{"X", "", "", "", "", "", ""}, ""},
  };
  for (const Case& c : cases) {
    put_records({c.f});
    EXPECT_EQ(pad(c.line, 40), data(show(1), 13)) << c.f.city << "/" << c.f.state;
  }
}

TEST_F(Panels, RecordWindowCellByCell) {
  put_records(
      {{"Smith", "John", "Q", "12 Elm Street", "Springfield", "IL", "62701", "555-1234", "01/02/1950", "likes tea"}});
  // Copies of record 1 fill slots 2 to 12, so that the title carries a number of two digits.
  for (int k = 2; k <= 12; ++k) write_slot(static_cast<uint16_t>(k), slot(1));
  state.record_count = 12;
  Screen s = show(12);
  EXPECT_EQ("\xDA\xC4[ Record: 12 ]" + std::string(35, '\xC4') + "\xBF", s.row(9, 24, 75));
  // Four cells of frame, bracket and blank, ten for "Record: 12", then 38 for the blank, the
  // bracket and the rest of the frame: 52 in all, columns 24 to 75.
  EXPECT_EQ("4444" + std::string(10, 'B') + std::string(38, '4'), s.attrs(9, 24, 75));
  EXPECT_EQ("\xC0" + std::string(50, '\xC4') + "\xD9", s.row(17, 24, 75));
  const std::string rows[] = {
      "",
      " Name   : Smith, John Q",
      " Address: 12 Elm Street",
      "          Springfield, IL  62701",
      "",
      place(pad(" Phone  : 555-1234", 50), 26, "Birthday:  01/02/1950"),
      " Notes  : likes tea",
  };
  for (int r = 10; r <= 16; ++r) {
    EXPECT_EQ("\xB3" + pad(rows[r - 10], 50) + "\xB3", s.row(r, 24, 75)) << r;
    EXPECT_EQ('4', s.attrs(r, 24, 24)[0]);
  }
  // Labels and values are checked by column: the window's left edge is 24, so the Birthday label
  // at offset 27 starts at 51 and its value at offset 38 starts at 62.
  EXPECT_EQ("22222222", s.attrs(11, 26, 33));
  EXPECT_EQ("222222222", s.attrs(15, 51, 59));
  EXPECT_EQ("EEEEEEEEEE", s.attrs(15, 62, 71));
}

TEST_F(Panels, ShorterRecordLeavesNothingOfTheLongerBehind) {
  // Long values in every field and a mask with all eight categories, so that a cell the second
  // drawing fails to clear would show. The name line is the one that passes the frame.
  Fields big{std::string(20, 'L'),
             std::string(20, 'F'),
             std::string(20, 'M'),
             std::string(40, 'A'),
             std::string(20, 'C'),
             "ST",
             "99999",
             std::string(13, 'P'),
             std::string(10, 'B'),
             std::string(40, 'N'),
             0xFF};
  put_records({big, {"Short"}});
  show(1);
  Screen s = show(2);
  EXPECT_EQ(place(pad("Short", 45), 40, "\xB3"), s.row(11, 35, 79));
  for (int r : {10, 12, 14, 16}) EXPECT_EQ(std::string(40, ' '), data(s, r)) << r;
  EXPECT_EQ(pad("  ", 40), data(s, 13));
  // The label is the one text left in this row: 16 + 9 + 15 = 40 cells, with Birthday at column 35
  // + 16 = 51.
  EXPECT_EQ(std::string(16, ' ') + "Birthday:" + std::string(15, ' '), data(s, 15));
  // and the categories of the first are no longer highlighted
  for (int r = 9; r <= 16; ++r) EXPECT_EQ(std::string::npos, s.attrs(r, 2, 19).find('R')) << r;
}

TEST_F(Panels, CategoriesPanelHighlightsTheRecordsCategories) {
  const char* names[] = {"Family", "Friends", "Work", "Club", "Church", "School", "Xmas", "TenLetters"};
  for (int k = 0; k < 8; ++k) std::strcpy(category_table.names[k], names[k]);
  // Bit k - 1 stands for category k, so 0x81 is categories 1 and 8, the two ends of the mask.
  put_records({{"Smith", "", "", "", "", "", "", "", "", "", 0x81}, {"Jones"}});
  Screen s = show(1);
  for (int k = 1; k <= 8; ++k) {
    std::string name = names[k - 1];
    EXPECT_EQ(pad(" " + std::to_string(k) + " - " + name, 18), s.row(8 + k, 2, 19)) << k;
    char highlight = k == 1 || k == 8 ? 'R' : 'A';
    // Five cells of number in Cyan, then the name, then blanks in the clearing attribute 7. The
    // highlight covers the name and stops at its last letter.
    EXPECT_EQ("33333" + std::string(name.size(), highlight) + std::string(13 - name.size(), '7'), s.attrs(8 + k, 2, 19))
        << k;
  }
  EXPECT_EQ(pad("", 18), s.row(8, 2, 19));
  // a mask of 0 highlights nothing
  s = show(2);
  for (int r = 9; r <= 16; ++r) EXPECT_EQ(std::string::npos, s.attrs(r, 2, 19).find('R')) << r;
}

TEST_F(Panels, HighlightIsReverseVideoInMonochrome) {
  // The display mode is read at start-up, so the program is started again without colour, and the
  // store is set up again after it.
  fresh_program([](FakePlatform* f) { f->colour = false; });
  use_store(100);
  std::strcpy(category_table.names[1], "Friends");
  put_records({{"Smith", "", "", "", "", "", "", "", "", "", 0x02}});
  Screen s = show(1);
  // Without colour the Red role is attribute 7, and 7 * 16 = 0x70 is the highlight, shown as V.
  // The number in front keeps the plain 7.
  EXPECT_EQ("77777VVVVVVV", s.attrs(10, 2, 13));
}

// With a record count of 0, show_record_fields returns before it reaches the fields or the
// categories. The categories panel drawn beforehand must therefore come out unchanged, although
// the title already says record 1.
TEST_F(Panels, EmptyListShowsFrameTitleAndLabelsOnly) {
  std::strcpy(category_table.names[0], "Family");
  show_categories_panel();
  Screen before = console_screen();
  state.current_record = 1;
  draw_record_window();
  unpack_current_record();
  show_record_fields();
  Screen s = console_screen();
  EXPECT_EQ("\xDA\xC4[ Record: 1 ]", s.row(9, 24, 38));
  EXPECT_EQ(" Name   :" + std::string(41, ' '), s.row(11, 25, 74));
  for (int r = 10; r <= 16; ++r)
    EXPECT_EQ(r == 15 ? place(pad("", 40), 16, "Birthday:") : pad("", 40), data(s, r)) << r;
  for (int r = 8; r <= 16; ++r) EXPECT_EQ(before.row(r, 0, 20), s.row(r, 0, 20)) << r;
}

// Bytes the editor could never type come from a file as they are: each is
// one glyph in its own cell, a line feed included, and nothing moves.
TEST_F(Panels, FieldBytesAreShownAsGlyphs) {
  std::string odd("\x01\x07\x0A\x0D\x1B\x7F\x80\xE9\xFF", 9);
  std::strcpy(category_table.names[2], "\x0A\x1B\xC9name");
  put_records({{odd, "", "", odd, "", "", "", "", "", odd, 0x04}});
  Screen s = show(1);
  EXPECT_EQ(pad(odd, 40), data(s, 11));
  EXPECT_EQ(pad(odd, 40), data(s, 12));
  EXPECT_EQ(pad(odd, 40), data(s, 16));
  // Row 14 lies below the address lines and must stay blank; a line feed obeyed as a movement
  // would have carried text into other rows.
  EXPECT_EQ(pad("", 40), data(s, 14));
  EXPECT_EQ(std::string("\xB3", 1), s.row(12, 75, 75));
  EXPECT_EQ(pad(" 3 - \x0A\x1B\xC9name", 18), s.row(11, 2, 19));
  // Mask 0x04 is category 3. Its name is seven bytes long, control bytes included, so seven cells
  // are highlighted.
  EXPECT_EQ("33333RRRRRRR777777", s.attrs(11, 2, 19));
  EXPECT_EQ(pad(" 4 - ", 18), s.row(12, 2, 19));
}

// The panels as start-up draws them, in the whole program.
SessionResult start_with(const std::string* file, void (*setup)(FakePlatform*) = nullptr) {
  Session s;
  if (file) s.files["QUORBEL.DAT"] = *file;
  s.setup = setup;
  s.keys = " ";  // past the title screen
  return run_session(s);
}

TEST(PanelsAtStartUp, HeaderPanelCellByCell) {
  std::vector<Fields> seven(7, Fields{"Smith", "John"});
  // Going by the stamp expected below, 15 and 3 are day and month, and 5 and 14 are minute and
  // hour.
  std::string file = data_file(seven, {0, 15, 3, 1988, 5, 14, {"Family", "Friends"}});
  SessionResult r = start_with(&file);
  const Screen& s = r.at_script_end;
  const std::string bar = "\xB3";
  const std::string rows[] = {
      "\xDA\xC4[ Quorbel by TELVO Ver 1.0 ]" + std::string(21, '\xC4') + "\xBF",
      bar + pad("", 50) + bar,
      bar + pad(" Records     : 0007", 50) + bar,
      bar + pad(" Last Update : <03/15/1988 - 14:05>", 50) + bar,
      bar + pad("", 50) + bar,
      bar + pad(" Messages    : ", 50) + bar,
      bar + pad(" Error Report: ", 50) + bar,
      "\xC0" + std::string(50, '\xC4') + "\xD9",
  };
  for (int row = 0; row <= 7; ++row) EXPECT_EQ(rows[row], s.row(row, 24, 75)) << row;
  EXPECT_EQ("2222" + std::string(24, 'E') + std::string(24, '2'), s.attrs(0, 24, 75));
  EXPECT_EQ(std::string(14, '2') + "EEEE", s.attrs(2, 26, 43));
  // The stamp begins with a blank of its own, so Yellow starts right after the 13 cells of the
  // label and runs for 21.
  EXPECT_EQ(std::string(13, '2') + std::string(21, 'E'), s.attrs(3, 26, 59));
  EXPECT_EQ(std::string(14, '2'), s.attrs(5, 26, 39));
  EXPECT_EQ(std::string(14, '2'), s.attrs(6, 26, 39));
  EXPECT_EQ(0, r.bells);
  // the names came from the file; record 1 is on display
  EXPECT_EQ(" 2 - Friends", s.row(10, 2, 13));
  EXPECT_EQ("Smith, John ", s.row(11, 35, 46));
}

TEST(PanelsAtStartUp, WithoutADataFile) {
  SessionResult r = start_with(nullptr);
  const Screen& s = r.at_script_end;
  EXPECT_EQ(pad("No Data File", 30), s.row(5, 40, 69));
  EXPECT_EQ("Records     : 0000", s.row(2, 26, 43));
  EXPECT_EQ("Last Update : <00/00/0000 - 00:00>", s.row(3, 26, 59));
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(pad(" " + std::to_string(k) + " - ", 18), s.row(8 + k, 2, 19)) << k;
  EXPECT_EQ("\xDA\xC4[ Record: 1 ]", s.row(9, 24, 38));
  // No Yellow in the data area means that no field was drawn, though the window is titled Record:
  // 1.
  for (int row = 10; row <= 16; ++row) EXPECT_EQ(std::string::npos, s.attrs(row, 35, 74).find('E')) << row;
}

// A block of 1000 paragraphs of 16 bytes is 16000 bytes: In Use is 655360 - 16000 = 639360, and
// Space is 16000 / 192 = 83, rounded down. Total is the block plus the 43008 bytes below the
// store's base, which gives 59008.
TEST(PanelsAtStartUp, MemoryPanelFigures) {
  struct Case {
    void (*setup)(FakePlatform*);
    std::string total, in_use, space;
  } cases[] = {
      {nullptr, "698368", "     0", "  3413"},  // the whole 640 kilobytes
      {[](FakePlatform* f) { f->largest_block = 1000; }, " 59008", "639360", "    83"},
      {[](FakePlatform* f) { f->largest_block = 24; }, " 43392", "654976", "     2"},
  };
  for (const Case& c : cases) {
    SessionResult r = start_with(nullptr, c.setup);
    const Screen& s = r.at_script_end;
    EXPECT_EQ("\xB3 Total    : " + c.total + " \xB3", s.row(2, 0, 20));
    EXPECT_EQ("\xB3 In Use   : " + c.in_use + " \xB3", s.row(3, 0, 20));
    EXPECT_EQ("\xB3 Space    : " + c.space + " \xB3", s.row(4, 0, 20));
    for (int row = 2; row <= 4; ++row) EXPECT_EQ("7" + std::string(10, '6') + "7FFFFFF7", s.attrs(row, 1, 19));
    // The Space figure on the screen must agree with the capacity the store works with.
    EXPECT_EQ(std::stoi(c.space), r.state.capacity);
  }
}

TEST(PanelsAtStartUp, AFileLongerThanTheStoreIsReported) {
  std::string file = data_file({{"One"}, {"Two"}, {"Three"}});
  // 36 * 16 = 576 bytes make three slots of 192, yet two of the three records are loaded.
  SessionResult r = start_with(&file, [](FakePlatform* f) { f->largest_block = 36; });  // three slots
  const Screen& s = r.at_script_end;
  EXPECT_EQ(pad("List Too Long: Read Only", 30), s.row(6, 40, 69));
  EXPECT_EQ("Records     : 0002", s.row(2, 26, 43));
  EXPECT_EQ(2, r.state.record_count);
  EXPECT_EQ(1, r.bells);
  // The file must come back byte for byte, since writing the shortened list would lose the third
  // record.
  EXPECT_EQ(file, r.files["QUORBEL.DAT"]);
}

}  // namespace
