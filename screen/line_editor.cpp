/*
 * Asks for one line of text in a fixed field and turns such an answer into a number. edit_line
 * echoes accepted keys over the fill and collects them in a local array, so the caller's buffer
 * changes only after Enter, and only if something was entered.
 */
#include "screen/line_editor.h"

#include <cstring>

#include "screen/console.h"
#include "screen/windows.h"

namespace {

constexpr int kEditRow = 21;
constexpr uint8_t kFill = 0xB1;

}  // namespace

int edit_line(const char* prompt, char* buffer, uint8_t prompt_attribute, int max_length) {
  char entry[256];
  const uint8_t yellow = attr(ColourRole::Yellow);
  clear_window_interior(input_window);
  print_at(input_window.left + 2, kEditRow, prompt, prompt_attribute);
  for (int i = 0; i < max_length; ++i) write_text("\xB1", yellow);
  const int field = input_window.left + 2 + static_cast<int>(std::strlen(prompt));
  set_cursor(kEditRow, field);
  int count = 0;
  show_cursor();
  for (;;) {
    uint8_t key = read_key();
    if (key == 13) break;
    // show_error leaves the cursor on its own line, so it is put back on the next free cell before
    // anything is echoed.
    set_cursor(kEditRow, field + count);
    if (key == 8) {
      if (count > 0) {
        --count;
        set_cursor(kEditRow, field + count);
        char fill[2] = {static_cast<char>(kFill), 0};
        write_text(fill, yellow);
        set_cursor(kEditRow, field + count);
      } else {
        show_error("No Characters To Delete");
      }
    } else if (key >= 32 && key <= 126 && count < max_length) {
      char typed[2] = {static_cast<char>(key), 0};
      write_text(typed, yellow);
      entry[count++] = static_cast<char>(key);
    } else {
      // A full field ends up here too: with max_length 4, the 5 of 12345 is refused.
      show_error("Illegal Character");
    }
  }
  if (count > 0) {
    std::memcpy(buffer, entry, static_cast<size_t>(count));
    buffer[count] = 0;
  }
  hide_cursor();
  clear_window_interior(input_window);
  return count;
}

long decimal_value(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  // The largest result is 999999999: 99999999 is still below the cap and takes one more digit.
  long value = 0;
  // Answers are at most a few characters; the cap only keeps a long run of
  // digits from overflowing.
  for (; *p >= '0' && *p <= '9'; ++p)
    if (value < 100000000) value = value * 10 + (*p - '0');
  return negative ? -value : value;
}
