// Framed windows, the print operations, and the message and error lines.
#ifndef QUORBEL_SCREEN_WINDOWS_H
#define QUORBEL_SCREEN_WINDOWS_H

#include <cstdint>

#include "screen/colours.h"

// A framed rectangle, bounds inclusive; the frame lies on them.
struct Window {
  uint8_t left;
  uint8_t right;
  uint8_t top;
  uint8_t bottom;
};

extern Window memory_window;
extern Window header_window;
extern Window categories_window;
extern Window record_window;
extern Window input_window;
constexpr Window kTitleWindow{5, 75, 3, 23};
// On the frames of the title screen and of the header panel.
constexpr const char* kProductTitle = "Quorbel by TELVO Ver 1.0";
constexpr Window kHelpWindow{20, 60, 3, 20};

void draw_window(int left, int right, int top, int bottom, const char* title, uint8_t frame_attribute,
                 uint8_t title_attribute);
inline void draw_window(const Window& w, const char* title, ColourRole frame, ColourRole title_role) {
  draw_window(w.left, w.right, w.top, w.bottom, title, attr(frame), attr(title_role));
}
// Blanks the interior but the column just inside the left edge.
void clear_window_interior(const Window& w);
void draw_horizontal_edge(int row, int first_column, int last_column, uint8_t attribute);
void draw_vertical_edge(int column, int first_row, int last_row, uint8_t attribute);

// The print family: each moves the cursor and writes; the column comes first.
void print_at(int column, int row, const char* text, uint8_t attribute);
void print_labelled_value(int column, int row, const char* label, uint8_t label_attribute, const char* format,
                          uint8_t value_attribute, int value);
void print_in_record_window(int column_offset, int row_offset, const char* text, uint8_t attribute);
void print_in_categories_window(int column_offset, int row_offset, const char* text1, uint8_t attribute1,
                                const char* text2, uint8_t attribute2);
void print_title_line(int line, const char* text, uint8_t attribute);
void print_help_line(int line, const char* text, uint8_t attribute);

// The MessageLine (row 5) and the ErrorLine (row 6), 30 cells from column 40.
void show_message(const char* text);
// Beeps once after a text that is not empty.
void show_error(const char* text);

// Writes the text at the cursor, shows the cursor and ends the program with
// status 0, leaving the text on the user's terminal.
[[noreturn]] void fatal_exit(const char* text, uint8_t attribute);

#endif  // QUORBEL_SCREEN_WINDOWS_H
