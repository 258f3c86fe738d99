#include "screen/console.h"

#include <gtest/gtest.h>

#include <cstring>

#include "screen/colours.h"
#include "screen/windows.h"
#include "tests/support/session.h"

namespace {

struct ConsoleTest : ::testing::Test {
  void SetUp() override { fresh_program(); }
  std::string row(int r, int first, int last) { return console_screen().row(r, first, last); }
};

}  // namespace

TEST_F(ConsoleTest, WritesWrapAtColumn80AndScrollOnTheLastRow) {
  set_cursor(0, 78);
  write_text("abc", 7);
  EXPECT_EQ("ab", row(0, 78, 79));
  EXPECT_EQ('c', console.cells[1][0].ch);
  EXPECT_EQ(1, console.cursor_row);
  EXPECT_EQ(1, console.cursor_column);

  set_cursor(0, 0);
  write_text("top", 7);
  set_cursor(24, 79);
  write_text("z", 14);
  // The screen moved up one row; the new bottom row is blank.
  EXPECT_EQ('z', console.cells[23][79].ch);
  EXPECT_EQ(14, console.cells[23][79].attr);
  EXPECT_EQ("    ", row(24, 0, 3));
  EXPECT_EQ('c', console.cells[0][0].ch);
  EXPECT_EQ(24, console.cursor_row);
  EXPECT_EQ(0, console.cursor_column);
}

TEST_F(ConsoleTest, LineFeedStartsTheNextRowAndControlBytesAreCells) {
  set_cursor(3, 10);
  write_text("a\x07\x1b\nb", 2);
  EXPECT_EQ("a\x07\x1b", row(3, 10, 12));
  EXPECT_EQ('b', console.cells[4][0].ch);
  EXPECT_EQ(0, fake->bells);
  set_cursor(24, 5);
  write_text("\n", 2);
  EXPECT_EQ(24, console.cursor_row);
  EXPECT_EQ('b', console.cells[3][0].ch);
  // Record text keeps its line feeds as cells.
  set_cursor(10, 20);
  write_cells("a\nb", 14);
  EXPECT_EQ("a\nb", row(10, 20, 22));
  EXPECT_EQ(23, console.cursor_column);
}

TEST_F(ConsoleTest, RestoreGivesBackEveryCell) {
  set_cursor(0, 0);
  write_text("Saved", 0x4E);
  clear_area(5, 5, 5, 9);
  console.cells[5][6].attr = 0;
  save_screen();
  Cell before[kScreenRows][kScreenColumns];
  std::memcpy(before, console.cells, sizeof before);
  clear_screen();
  set_cursor(0, 0);
  write_text("Other", 7);
  restore_screen();
  EXPECT_EQ(0, std::memcmp(before, console.cells, sizeof before));
}

TEST_F(ConsoleTest, ScanCodeFollowsItsZeroByte) {
  // The fake gives the script's 0 and the byte after it as one key with a
  // scan code, as the real terminal does: read_key hands it out as two bytes.
  const char keys[] = {'a', 0, 0x48, 'b'};
  fake_set_keys(keys, 4);
  EXPECT_EQ('a', read_key());
  EXPECT_EQ(1u, fake->next_key);
  EXPECT_EQ(0, read_key());
  EXPECT_EQ(3u, fake->next_key);  // both script bytes went as one key
  EXPECT_EQ(0x48, read_key());
  EXPECT_EQ('b', read_key());
}

TEST(Windows, MemoryWindowFrameAndTitle) {
  fresh_program();
  draw_window(memory_window, "Memory", ColourRole::Brown, ColourRole::LightMagenta);
  EXPECT_EQ("\xDA\xC4[ Memory ]\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF", console_screen().row(0, 0, 20));
  EXPECT_EQ(13, console.cells[0][4].attr);  // the title in LightMagenta
  EXPECT_EQ(6, console.cells[0][11].attr);  // the bracket in Brown
  EXPECT_EQ(0xB3, console.cells[3][0].ch);
  EXPECT_EQ(0xB3, console.cells[3][20].ch);
  EXPECT_EQ(0xC0, console.cells[5][0].ch);
  EXPECT_EQ(0xD9, console.cells[5][20].ch);
  EXPECT_EQ(' ', console.cells[4][1].ch);
}

TEST(Windows, LongTitlePushesTheCornerOutward) {
  fresh_program();
  // right - left - 6 = 4 characters fit exactly; five push the corner.
  draw_window(0, 10, 0, 1, "abcd", 7, 7);
  EXPECT_EQ(0xBF, console.cells[0][10].ch);
  draw_window(0, 10, 3, 4, "abcde", 7, 7);
  EXPECT_EQ(']', console.cells[3][10].ch);
  EXPECT_EQ(0xBF, console.cells[3][11].ch);
  // bottom = top + 1: no vertical edges.
  EXPECT_EQ(0xC0, console.cells[4][0].ch);
}

TEST(Windows, MessageAndErrorLines) {
  fresh_program();
  show_error("");
  EXPECT_EQ(0, fake->bells);
  EXPECT_EQ(6, console.cursor_row);
  EXPECT_EQ(40, console.cursor_column);
  show_error("Unknown Command");
  EXPECT_EQ(1, fake->bells);
  EXPECT_EQ(55, console.cursor_column);
  EXPECT_EQ(12, console.cells[6][40].attr);
  show_message("Sort Finished.");
  EXPECT_EQ(1, fake->bells);
  EXPECT_EQ(14, console.cells[5][40].attr);
  show_error("Bad");
  // The blanked cells are attribute 0; the old text leaves nothing behind.
  EXPECT_EQ(' ', console.cells[6][44].ch);
  EXPECT_EQ(0, console.cells[6][44].attr);
  EXPECT_EQ(2, fake->bells);
}
