/*
 * Draws framed panels, coloured text and the status lines on a character screen. Output goes
 * through set_cursor, which takes the row first, and write_text; several helpers then rely on the
 * cursor resting just after the last text written. show_message and a non-empty show_error call
 * present_screen themselves, while the drawing and print helpers leave that to their caller.
 * fatal_exit is the way out: it writes a last text, closes an open terminal and ends the program.
 */
#include "screen/windows.h"

#include <cstdio>
#include <cstring>

#include "screen/console.h"

// The order is left, right, top, bottom, so the record window covers columns 24 to 75 and rows 9
// to 17. The windows are not constant, and the helpers for records and categories read their
// positions on each call.
Window memory_window{0, 20, 0, 5};
Window header_window{24, 75, 0, 7};
Window categories_window{0, 20, 7, 17};
Window record_window{24, 75, 9, 17};
Window input_window{24, 75, 19, 22};

namespace {

// The zero ends the string for write_text, so a byte of 0 would write nothing.
void write_byte(uint8_t byte, uint8_t attribute) {
  char text[2] = {static_cast<char>(byte), 0};
  write_text(text, attribute);
}

}  // namespace

void draw_window(int left, int right, int top, int bottom, const char* title, uint8_t frame_attribute,
                 uint8_t title_attribute) {
  int n = static_cast<int>(std::strlen(title));
  set_cursor(top, left);
  write_text("\xDA\xC4[ ", frame_attribute);
  write_text(title, title_attribute);
  write_text(" ]", frame_attribute);
  // The opening takes four cells and the closing two, hence 6 + n: with left 5, right 75 and a
  // title of 24 characters the edge runs from 35 to 74. The corner has no set_cursor of its own
  // and lands where the edge stopped, so a title must satisfy left + 6 + n <= right.
  draw_horizontal_edge(top, left + 6 + n, right - 1, frame_attribute);
  write_byte(0xBF, frame_attribute);
  set_cursor(bottom, left);
  write_byte(0xC0, frame_attribute);
  draw_horizontal_edge(bottom, left + 1, right - 1, frame_attribute);
  write_byte(0xD9, frame_attribute);
  draw_vertical_edge(left, top + 1, bottom - 1, frame_attribute);
  draw_vertical_edge(right, top + 1, bottom - 1, frame_attribute);
}

void clear_window_interior(const Window& w) { clear_area(w.top + 1, w.left + 2, w.bottom - 1, w.right - 1); }

void draw_horizontal_edge(int row, int first_column, int last_column, uint8_t attribute) {
  for (int c = first_column; c <= last_column; ++c) {
    set_cursor(row, c);
    write_byte(0xC4, attribute);
  }
}

void draw_vertical_edge(int column, int first_row, int last_row, uint8_t attribute) {
  for (int r = first_row; r <= last_row; ++r) {
    set_cursor(r, column);
    write_byte(0xB3, attribute);
  }
}

void print_at(int column, int row, const char* text, uint8_t attribute) {
  set_cursor(row, column);
  write_text(text, attribute);
}

void print_labelled_value(int column, int row, const char* label, uint8_t label_attribute, const char* format,
                          uint8_t value_attribute, int value) {
  // The value is cut to nine characters and the terminating zero; the format must take exactly one
  // int.
  char buffer[10];
  std::snprintf(buffer, sizeof buffer, format, value);
  print_at(column, row, label, label_attribute);
  write_text(buffer, value_attribute);
}

void print_in_record_window(int column_offset, int row_offset, const char* text, uint8_t attribute) {
  print_at(record_window.left + column_offset, record_window.top + row_offset, text, attribute);
}

void print_in_categories_window(int column_offset, int row_offset, const char* text1, uint8_t attribute1,
                                const char* text2, uint8_t attribute2) {
  print_at(categories_window.left + column_offset, categories_window.top + row_offset, text1, attribute1);
  write_text(text2, attribute2);
}

// Column 7 and row 5 lie two cells inside kTitleWindow, as 22 and 5 do in kHelpWindow; move them
// together.
void print_title_line(int line, const char* text, uint8_t attribute) { print_at(7, 5 + line, text, attribute); }

void print_help_line(int line, const char* text, uint8_t attribute) { print_at(22, 5 + line, text, attribute); }

namespace {

void show_on_line(int row, const char* text, uint8_t attribute) {
  // Blanking first keeps the tail of a longer earlier text from showing; an empty text therefore
  // clears the line.
  print_at(40, row, "                              ", 0);
  print_at(40, row, text, attribute);
}

}  // namespace

void show_message(const char* text) {
  show_on_line(5, text, attr(ColourRole::Yellow));
  // Progress messages stand while the work they announce runs.
  present_screen();
}

void show_error(const char* text) {
  show_on_line(6, text, attr(ColourRole::LightRed));
  // An empty text only blanks the line, with neither present_screen nor beep.
  if (*text) {
    present_screen();
    beep();
  }
}

void fatal_exit(const char* text, uint8_t attribute) {
  write_text(text, attribute);
  show_cursor();
  if (console.terminal_is_open) {
    // Cleared before the close, so that code testing the flag from here on takes the terminal as
    // closed.
    console.terminal_is_open = false;
    terminal_close(text, attribute);
  } else {
    std::fputs(text, stdout);
    std::fflush(stdout);
  }
  end_program(0);
}
