/*
 * Holds the screen as a grid of cells in memory, which writing, clearing, saving and restoring
 * change without touching the terminal. The grid goes out through present_screen, which read_key
 * calls before it waits for a key. query_display_mode has to run first, since it opens the
 * terminal; until then present_screen does nothing. Both end_program functions close an open
 * terminal before the process leaves.
 */
#include "screen/console.h"

#include <cstdio>
#include <cstring>

#include "platform/system.h"

ConsoleModel console;
Cell saved_screen[kScreenRows][kScreenColumns];

namespace {

// The second byte of a key without a character code, handed out by the
// next read_key.
int pending_scan = -1;

void (*key_closed_hook)();

// Rows 1 to 24 move to 0 to 23, with memmove because the two ranges overlap. The cursor is left to
// the caller.
void scroll_up() {
  std::memmove(&console.cells[0][0], &console.cells[1][0], sizeof(Cell) * kScreenColumns * (kScreenRows - 1));
  for (Cell& c : console.cells[kScreenRows - 1]) c = Cell{' ', console.clearing_attribute};
}

}  // namespace

// Marks the terminal as not open without closing it, and leaves the key hook as it was set.
void reset_console() {
  console = ConsoleModel{};
  console.clearing_attribute = 7;
  console.display_mode = 3;
  std::memset(saved_screen, 0, sizeof saved_screen);
  pending_scan = -1;
}

int query_display_mode() {
  if (!console.terminal_is_open) {
    char why[128] = "";
    if (!terminal_open(why, sizeof why)) {
      std::fprintf(stderr, "Quorbel needs a terminal to run in.\nquorbel: %s\n", why);
      system_exit(1);
    }
    console.terminal_is_open = true;
  }
  console.display_mode = terminal_has_colour() ? 3 : 7;
  return console.display_mode;
}

void clear_screen() { clear_area(0, 0, kScreenRows - 1, kScreenColumns - 1); }

void set_cursor(int row, int column) {
  console.cursor_row = row;
  console.cursor_column = column;
}

namespace {

void write_bytes(const char* text, uint8_t attribute, bool line_feeds) {
  int r = console.cursor_row;
  int c = console.cursor_column;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p == '\n' && line_feeds) {
      c = 0;
      if (r == kScreenRows - 1)
        scroll_up();
      else
        ++r;
      continue;
    }
    console.cells[r][c] = Cell{*p, attribute};
    // The wrap comes at once, not with the next character: a byte put at row 24, column 79 scrolls
    // up to row 23 and leaves the cursor at row 24, column 0.
    if (++c == kScreenColumns) {
      c = 0;
      if (++r == kScreenRows) {
        scroll_up();
        r = kScreenRows - 1;
      }
    }
  }
  set_cursor(r, c);
}

}  // namespace

void write_text(const char* text, uint8_t attribute) { write_bytes(text, attribute, true); }

void write_cells(const char* text, uint8_t attribute) { write_bytes(text, attribute, false); }

void clear_area(int top, int left, int bottom, int right) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) console.cells[r][c] = Cell{' ', console.clearing_attribute};
}

void hide_cursor() { console.cursor_visible = false; }

void show_cursor() { console.cursor_visible = true; }

void present_screen() {
  if (console.terminal_is_open)
    terminal_show(console.cells, console.cursor_row, console.cursor_column, console.cursor_visible);
}

uint8_t read_key() {
  if (pending_scan >= 0) {
    uint8_t b = static_cast<uint8_t>(pending_scan);
    pending_scan = -1;
    return b;
  }
  present_screen();
  int key = terminal_read_key();
  if (key == kKeyClosed) {
    // If the hook returns, the program still ends here, so no caller gets a byte for a closed
    // terminal.
    if (key_closed_hook) key_closed_hook();
    end_program(0);
  }
  // Such a key takes two calls: 0 now, then its low byte from pending_scan without another wait or
  // redraw.
  if (key & kKeyScanFlag) {
    pending_scan = key & 0xFF;
    return 0;
  }
  return static_cast<uint8_t>(key);
}

void beep() { terminal_beep(); }

void save_screen() { std::memcpy(saved_screen, console.cells, sizeof saved_screen); }

void restore_screen() { std::memcpy(console.cells, saved_screen, sizeof saved_screen); }

void end_program(int status) {
  if (console.terminal_is_open) {
    // Lowered before the close, so a later present_screen or end_program leaves the terminal
    // alone.
    console.terminal_is_open = false;
    terminal_close("", 7);
  }
  system_exit(status);
}

void end_program_saying(int status, const char* text) {
  if (console.terminal_is_open) {
    console.terminal_is_open = false;
    terminal_close("", 7);
  }
  std::fputs(text, stderr);
  std::fflush(stderr);
  system_exit(status);
}

void set_key_closed_hook(void (*hook)()) { key_closed_hook = hook; }
