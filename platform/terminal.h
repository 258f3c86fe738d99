// The terminal that shows the program's 80x25 screen model and reads keys.
//
// The screen model (cells, cursor, wrap and scroll) belongs to the console
// in screen/; the terminal only presents it. terminal_ncurses.cpp is linked
// into the full-screen program; the command-line jobs link no terminal at
// all (they have no screen); tests link terminal_fake.cpp.
#ifndef QUORBEL_PLATFORM_TERMINAL_H
#define QUORBEL_PLATFORM_TERMINAL_H

#include <cstddef>
#include <cstdint>

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

// One screen cell: a code page 437 character and a PC text attribute.
struct Cell {
  uint8_t ch;
  uint8_t attr;
};

// terminal_read_key's results besides the bytes 0 to 255.
constexpr int kKeyScanFlag = 0x100;  // kKeyScanFlag | scan code: a key without a character code
constexpr int kKeyClosed = -1;       // the terminal went away or the program was told to stop

// Takes the terminal into full-screen raw mode. False when there is none
// that can show the screen, with the cause in `why`.
bool terminal_open(char* why, size_t size);

// True when the terminal can show colours (and NO_COLOR is not set).
bool terminal_has_colour();

// Shows the screen model: only what changed since the last call is sent.
void terminal_show(const Cell cells[kScreenRows][kScreenColumns], int cursor_row, int cursor_column,
                   bool cursor_visible);

// Waits for one key: a byte 0 to 255, kKeyScanFlag | scan code, or kKeyClosed.
int terminal_read_key();

void terminal_beep();

// Restores the terminal to what it was before terminal_open, then clears it
// and writes `farewell` (line feeds as new lines) at its top left, in the
// colour of the PC attribute `attribute` where the terminal has colours.
void terminal_close(const char* farewell, uint8_t attribute);

#endif  // QUORBEL_PLATFORM_TERMINAL_H
