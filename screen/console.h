// The console: the program's own model of an 80x25 screen of code page 437
// cells with PC attributes, the cursor, and the keyboard.
//
// Every operation changes the model at once; the terminal is brought up to
// date before a key is read and whenever a message is shown.
#ifndef QUORBEL_SCREEN_CONSOLE_H
#define QUORBEL_SCREEN_CONSOLE_H

#include <cstdint>

#include "platform/terminal.h"

struct ConsoleModel {
  Cell cells[kScreenRows][kScreenColumns];
  int cursor_row;
  int cursor_column;
  bool cursor_visible;
  uint8_t clearing_attribute;  // what clear_screen and clear_area put in the cells
  int display_mode;            // 3: colour text; 7: monochrome text
  bool terminal_is_open;
};
extern ConsoleModel console;

// Screen save buffer: all 2000 cells, character then attribute.
extern Cell saved_screen[kScreenRows][kScreenColumns];

int query_display_mode();
void clear_screen();
void set_cursor(int row, int column);
void write_text(const char* text, uint8_t attribute);
// The same, but a line feed too is a cell like any other byte: for text from
// a record or the data file, where every byte is data.
void write_cells(const char* text, uint8_t attribute);
void clear_area(int top, int left, int bottom, int right);
void hide_cursor();
void show_cursor();
uint8_t read_key();
void beep();
void save_screen();
void restore_screen();
[[noreturn]] void end_program(int status);
// Restores the terminal, writes `text` to standard error and ends the
// program with `status`.
[[noreturn]] void end_program_saying(int status, const char* text);

// What read_key does when the terminal has gone away or the program was
// told to stop: set once at start-up by the program's core, which owns the
// way out. Without it the program ends.
void set_key_closed_hook(void (*hook)());

// Sends the model to the terminal now (what changed since the last time).
void present_screen();

void reset_console();

#endif  // QUORBEL_SCREEN_CONSOLE_H
