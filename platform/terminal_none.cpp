// The terminal of the command-line jobs: there is none. A job writes to
// standard output and standard error and never takes the screen; the code
// it shares with the full-screen program finds no terminal to open.
#include <cstdio>

#include "platform/terminal.h"

bool terminal_open(char* why, size_t size) {
  std::snprintf(why, size, "the command-line jobs have no screen");
  return false;
}

bool terminal_has_colour() { return false; }

void terminal_show(const Cell[kScreenRows][kScreenColumns], int, int, bool) {}

int terminal_read_key() { return kKeyClosed; }

void terminal_beep() {}

void terminal_close(const char*, uint8_t) {}
