/*
 * Feeds edit_line scripted keys and checks the count, the buffer, the bells and the error text,
 * then the look of the field while it is open and the state of the window afterwards. The helper
 * edit starts from fresh_program on every call, so bells and messages do not carry over between
 * cases. decimal_value is checked from a table of its own.
 */
#include "screen/line_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "screen/colours.h"
#include "screen/console.h"
#include "tests/support/session.h"

namespace {

struct Edit {
  int count;
  std::string buffer;  // the first bytes of the buffer afterwards
  int bells;
  std::string error;   // the ErrorLine's text afterwards
};

// Runs one edit_line over `keys` (Enter must end them) with a buffer that
// starts as "PREVIOUS-CONTENTS".
Edit edit(const std::string& keys, int max_length, const char* prompt = "Name> ") {
  fresh_program();
  fake_set_keys(keys.data(), keys.size());
  char buffer[64] = "PREVIOUS-CONTENTS-OF-THE-BUFFER-0123456789";
  Edit e;
  e.count = edit_line(prompt, buffer, attr(ColourRole::Cyan), max_length);
  // Copied by length, not up to the 0 byte, so the comparison also covers the old contents behind
  // the terminator: after "ab" the bytes from VIOUS on must still be there.
  e.buffer.assign(buffer, 24);
  e.bells = fake->bells;
  e.error = error_line();
  return e;
}

}  // namespace

// In the row of refused keys the 0 and the \r arrive as one key with a scan code. read_key hands
// out 0, which is the sixth refusal, and then 13, which ends the edit.
TEST(LineEditor, Answers) {
  struct Case {
    std::string keys;
    int max;
    int count;
    std::string buffer;
    int bells;
    std::string error;
  } cases[] = {
      {"\r", 20, 0, "PREVIOUS-CONTENTS-OF-THE", 0, ""},
      {"ab\b\b\r", 20, 0, "PREVIOUS-CONTENTS-OF-THE", 0, ""},
      {"abc\b\r", 20, 2, std::string("ab\0VIOUS-CONTENTS-OF-THE", 24), 0, ""},
      {" ~\r", 20, 2, std::string(" ~\0VIOUS-CONTENTS-OF-THE", 24), 0, ""},
      {"\b\r", 20, 0, "PREVIOUS-CONTENTS-OF-THE", 1, "No Characters To Delete"},
      {"x\r", 0, 0, "PREVIOUS-CONTENTS-OF-THE", 1, "Illegal Character"},
      {std::string("\x1b\t\x7f\x80\xff\0\r", 7), 5, 0, "PREVIOUS-CONTENTS-OF-THE", 6, "Illegal Character"},
      {"12345\r", 4, 4, std::string("1234\0OUS-CONTENTS-OF-THE", 24), 1, "Illegal Character"},
      {"abcdefghijklmnopqrst\r", 20, 20, std::string("abcdefghijklmnopqrst\0THE", 24), 0, ""},
  };
  for (const Case& c : cases) {
    Edit e = edit(c.keys, c.max);
    EXPECT_EQ(c.count, e.count) << c.keys;
    EXPECT_EQ(c.buffer, e.buffer) << c.keys;
    EXPECT_EQ(c.bells, e.bells) << c.keys;
    EXPECT_EQ(c.error, e.error) << c.keys;
  }
}

// No Enter follows the two keys, so the edit is still open when the script runs out and
// FakeProgramEnded leaves it. The screen of that moment is in at_script_end.
TEST(LineEditor, FieldCursorAndCleanUp) {
  fresh_program();
  // Stop after "ab" to look at the field while the edit is open.
  const char keys[] = "ab";
  fake_set_keys(keys, 2);
  char buffer[8];
  try {
    edit_line("State> ", buffer, attr(ColourRole::Cyan), 5);
  } catch (const FakeProgramEnded&) {
  }
  const Screen& s = program_left->at_script_end;
  std::string field;
  // The prompt takes columns 26 to 32, so the field starts at 33 and the cursor after two
  // characters is at 35.
  for (int c = 26; c < 40; ++c) field += static_cast<char>(s.cells[21][c].ch);
  EXPECT_EQ("State> ab\xB1\xB1\xB1  ", field);
  EXPECT_EQ(3, s.cells[21][26].attr);   // the prompt in Cyan
  EXPECT_EQ(14, s.cells[21][33].attr);  // typed characters in Yellow
  EXPECT_EQ(14, s.cells[21][35].attr);  // the fill in Yellow
  EXPECT_TRUE(s.cursor_visible);
  EXPECT_EQ(21, s.cursor_row);
  EXPECT_EQ(35, s.cursor_column);
}

TEST(LineEditor, LeavesTheInputWindowBlankAndTheCursorHidden) {
  // The q fills the field of one, so \x01 is refused and \r ends the edit with a count of 1.
  Edit e = edit("q\x01\r", 1, "Are you ready to quit [y/n]? ");
  EXPECT_EQ(1, e.count);
  EXPECT_EQ("Illegal Character", e.error);
  EXPECT_FALSE(console.cursor_visible);
  for (int c = 26; c <= 74; ++c) {
    EXPECT_EQ(' ', console.cells[20][c].ch);
    EXPECT_EQ(' ', console.cells[21][c].ch);
  }
}

TEST(DecimalValue, ParsesLikeTheAnswersNeed) {
  struct Case {
    const char* text;
    long value;
  } cases[] = {{"12", 12}, {"12x", 12}, {" \t7", 7}, {"-3", -3}, {"abc", 0}, {"", 0}, {"-", 0}, {"+5", 0}, {"0", 0}};
  for (const Case& c : cases) EXPECT_EQ(c.value, decimal_value(c.text)) << c.text;
}
