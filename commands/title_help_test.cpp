/*
 * Checks the title screen and the help pages in two ways. The fixture tests fill the console with
 * a pattern, call one function directly, and compare the whole screen and the number of keys read
 * afterwards. The session tests run the whole program until its script of keys ends and look at
 * the screen as it stood then, so the length of a script picks the page to be seen. In those,
 * row() gives the characters of a stretch of cells and attrs() one hex digit of colour for each.
 */
#include "commands/title_help.h"

#include <gtest/gtest.h>

#include <cstring>

#include "screen/console.h"
#include "tests/support/session.h"

namespace {

// --- in process: both screens give back every cell as they found it -------

class Overlay : public ::testing::Test {
 protected:
  // The loops in the tests call this again for each case, so that every case starts from a fresh
  // program and the full pattern, not from what the last one left.
  void SetUp() override {
    fresh_program();
    // Every cell different, attribute 0 included.
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenColumns; ++c)
        console.cells[r][c] = Cell{static_cast<uint8_t>(r * 80 + c), static_cast<uint8_t>((r + c) % 128)};
    // Must come after the pattern is written, since unchanged() compares the console with this
    // copy.
    std::memcpy(before_, console.cells, sizeof before_);
  }
  // Passes the length along because a script may hold a 0 byte, the first half of a cursor key.
  void keys(const std::string& k) { fake_set_keys(k.data(), k.size()); }
  bool unchanged() const { return std::memcmp(before_, console.cells, sizeof before_) == 0; }
  Cell before_[kScreenRows][kScreenColumns];
};

TEST_F(Overlay, TitleScreenRestoresTheScreen) {
  // ESC is among the keys because wait_for_key returns early for it; the screen has to come back
  // the same way.
  for (const std::string k : {" ", "\x1b", "q"}) {
    SetUp();
    keys(k + "x");
    show_title_screen();
    EXPECT_TRUE(unchanged()) << k;
    EXPECT_EQ(1u, fake->next_key) << k;  // one key, the next one left for the loop
  }
}

TEST_F(Overlay, HelpRestoresTheScreenAndStopsAtEsc) {
  // `read` is how many bytes the help should take: with two blanks and ESC, the blanks leave pages
  // 1 and 2 and ESC ends page 3, so 3.
  struct Case {
    std::string keys;
    size_t read;
  } cases[] = {
      {"\x1b", 1},
      {"  \x1b", 3},  // ESC on page 3
      {std::string(10, ' ') + "\x1b", 11},
      {std::string(11, 'h'), 11},                            // any key ends page 11
      {std::string("\0\x48", 2) + std::string(9, ' '), 11},  // a two-byte key turns two pages
  };
  for (const Case& c : cases) {
    SetUp();
    // The extra keys would be eaten by a help that waited once too often, and next_key would then
    // be above `read`.
    keys(c.keys + "xyz");
    show_help();
    EXPECT_TRUE(unchanged()) << c.keys.size();
    EXPECT_EQ(c.read, fake->next_key) << c.keys.size();
  }
}

// --- the whole program: what the screens show ------------------------------

SessionResult run(const std::string& keys) {
  // The keys start at the title screen, so the first byte of a script ends that screen and the
  // rest go to the command loop.
  Session s;
  s.files["QUORBEL.DAT"] = data_file({{"Smith", "John"}});
  s.keys = keys;
  return run_session(s);
}

TEST(TitleScreen, CellByCell) {
  SessionResult r = run("");  // the script ends at the title screen
  const Screen& s = r.at_script_end;
  // Columns 5 to 75 are 71 cells: corner, one line cell, 28 for the bracketed title, 40 line cells
  // and the other corner.
  EXPECT_EQ("\xDA\xC4[ Quorbel by TELVO Ver 1.0 ]" + std::string(40, '\xC4') + "\xBF", s.row(3, 5, 75));
  // Only the 24 characters of the title itself are light magenta; the brackets and the blanks
  // beside them keep the border's light cyan.
  EXPECT_EQ("BBBB" + std::string(24, 'D') + std::string(43, 'B'), s.attrs(3, 5, 75));
  EXPECT_EQ("\xC0" + std::string(69, '\xC4') + "\xD9", s.row(23, 5, 75));
  for (int row = 4; row <= 22; ++row) {
    EXPECT_EQ("\xB3", s.row(row, 5, 5)) << row;
    EXPECT_EQ("\xB3", s.row(row, 75, 75)) << row;
    EXPECT_EQ(" ", s.row(row, 6, 6)) << row;
    EXPECT_EQ("  ", s.row(row, 73, 74)) << row;  // no line longer than 66
  }
  EXPECT_EQ(pad("     Quorbel is a program designed to help you generate and", 66), s.row(5, 7, 72));
  EXPECT_EQ(pad("     This program has been made available so you can try it out", 66), s.row(13, 7, 72));
  EXPECT_EQ(pad("Freeware Concept:", 66), s.row(11, 7, 72));
  EXPECT_EQ(std::string(17, 'D'), s.attrs(11, 7, 23));
  EXPECT_EQ(pad("                 ...press any key to begin", 66), s.row(22, 7, 72));
  EXPECT_EQ(std::string(42, 'F'), s.attrs(22, 7, 48));
  for (int row : {4, 10, 12, 17, 21}) EXPECT_EQ(std::string(68, ' '), s.row(row, 6, 73)) << row;
  // the paragraphs' other lines start at the margin, in cyan
  for (int row : {6, 7, 8, 9, 14, 15, 16}) {
    EXPECT_NE(' ', s.row(row, 7, 7)[0]) << row;
    EXPECT_EQ('3', s.attrs(row, 7, 7)[0]) << row;
  }
  // three address lines, indented by 20 blanks, in yellow
  for (int row = 18; row <= 20; ++row) {
    EXPECT_EQ(std::string(20, ' '), s.row(row, 7, 26)) << row;
    EXPECT_NE(' ', s.row(row, 27, 27)[0]) << row;
    // The indent is part of the line's text, so its blanks carry the line's colour as well.
    EXPECT_EQ(std::string(20, 'E'), s.attrs(row, 7, 26)) << row;
  }
  EXPECT_FALSE(s.cursor_visible);
}

// A key without a character code: its first byte ends the title screen and
// the second (cursor up's scan code, that of H) opens the help.
TEST(TitleScreen, LeavesTheSecondByteOfAKeyToTheLoop) {
  SessionResult r = run(kUp);
  EXPECT_EQ("Command List:", r.at_script_end.row(5, 22, 34));
  EXPECT_EQ(0, r.bells);
}

// What a page should show, written out apart from the program's own table: the title, the number
// of body lines, and the first of them.
struct PageText {
  const char* title;
  int lines;
  const char* first;
};
const PageText kPages[] = {
    {"Command List:", 11, "C - category Selection"},
    {"Category Command", 5, "    This command is used to define"},
    {"Directory Command", 5, "    This command will print the data-"},
    {"Input Command", 6, "    This command is used to enter"},
    {"Label Command", 7, "    The label command prints record"},
    {"Remove Command", 7, "     The remove command is used to"},
    {"Search Command", 8, "     This command searches the"},
    {"Update Command", 7, "     The update command is used to"},
    {"View Command", 4, "     The view command is used to"},
    {"< and > Commands", 6, "     The greater than and less than"},
    {"General Information", 8, "     Quorbel uses all available"},
};

TEST(Help, EveryPageCellByCell) {
  for (int page = 1; page <= 11; ++page) {
    const PageText& p = kPages[page - 1];
    // The blank ends the title screen, h opens page 1, and each further blank turns one page, so
    // page 3 needs two of them. The script then ends with that page on display.
    SessionResult r = run(" h" + std::string(page - 1, ' '));
    const Screen& s = r.at_script_end;
    EXPECT_EQ("\xDA\xC4[ Help ]" + std::string(30, '\xC4') + "\xBF", s.row(3, 20, 60)) << page;
    EXPECT_EQ("CCCCAAAA" + std::string(33, 'C'), s.attrs(3, 20, 60)) << page;
    EXPECT_EQ("\xC0" + std::string(39, '\xC4') + "\xD9", s.row(20, 20, 60)) << page;
    // Padding to the full width also shows that nothing of the title before it is left behind.
    EXPECT_EQ(pad(p.title, 38), s.row(5, 22, 59)) << page;
    EXPECT_EQ(std::string(std::strlen(p.title), 'E'), s.attrs(5, 22, 21 + std::strlen(p.title))) << page;
    EXPECT_EQ(std::string(38, ' '), s.row(6, 22, 59)) << page;
    EXPECT_EQ(pad(p.first, 38), s.row(7, 22, 59)) << page;
    for (int row = 4; row <= 19; ++row) {
      EXPECT_EQ("\xB3 ", s.row(row, 20, 21)) << page << " row " << row;
      EXPECT_EQ(" \xB3", s.row(row, 59, 60)) << page << " row " << row;  // at most 37 characters
    }
    for (int row = 7; row <= 18; ++row) {
      // Rows past the page's last body line must be blank. On page 2, with 5 lines, rows 12 to 18
      // are checked for remains of the eleven-line first page.
      bool body = row < 7 + p.lines;
      std::string text = s.row(row, 22, 58);
      EXPECT_EQ(body, text.find_first_not_of(' ') != std::string::npos) << page << " row " << row;
      if (body) {
        int first = 22 + static_cast<int>(text.find_first_not_of(' '));
        // Looks at the first character that is not blank, and expects green there.
        EXPECT_EQ("2", s.attrs(row, first, first)) << page << " row " << row;
      }
    }
    std::string footer = page < 11 ? "    ...press any key to continue" : "    ...end of help, press any key";
    EXPECT_EQ(pad(footer, 38), s.row(19, 22, 59)) << page;
    EXPECT_EQ(std::string(footer.size(), page < 11 ? 'B' : 'F'), s.attrs(19, 22, 21 + footer.size())) << page;
  }
}

TEST(Help, EveryHelpKeyOpensTheFirstPage) {
  // In the last script the blank has already ended the title screen, so both bytes of the cursor
  // key reach the command loop, and the second one opens the help.
  for (const std::string& keys : std::vector<std::string>{" h", " H", " ?", " " + kUp})
    EXPECT_EQ("Command List:", run(keys).at_script_end.row(5, 22, 34)) << keys;
}

TEST(Help, KeysInsideTheHelpOnlyTurnPages) {
  // The ? opens the help in the command loop, but inside it only turns to page 2.
  EXPECT_EQ("Category Command", run(" h?").at_script_end.row(5, 22, 37));
  // Its two bytes count as two keys, which leads from page 1 to page 3.
  EXPECT_EQ("Directory Command", run(" h" + kUp).at_script_end.row(5, 22, 38));
}

// After the last page, or ESC on any page, the main screen is back.
TEST(Help, EndsWithTheMainScreenBack) {
  // The screen to compare with: the title screen ended and no command given.
  SessionResult main = run(" ");
  // Three ways out: a key on each of the eleven pages, ESC on the first page, and ESC on the fifth
  // after four blanks.
  for (const std::string& keys : std::vector<std::string>{" h" + std::string(11, ' '), " h\x1b", " h    \x1b"}) {
    SessionResult r = run(keys);
    for (int row = 0; row < kScreenRows; ++row) {
      EXPECT_EQ(main.at_script_end.row(row), r.at_script_end.row(row)) << keys.size() << " row " << row;
      if (row == 5 || row == 6) continue;  // the loop blanked the message lines in attribute 0
      EXPECT_EQ(main.at_script_end.attrs(row), r.at_script_end.attrs(row)) << keys.size() << " row " << row;
    }
    EXPECT_EQ(0, r.bells);
  }
}

}  // namespace
