// Apart from the rest of the terminal: term.h's capability macros would
// clash with ordinary names elsewhere.
#include <curses.h>
#include <term.h>

#include <unistd.h>

#include <cstdio>

#include "platform/terminal_ncurses.h"

namespace {

FILE* capability_out;

int put_out(int c) { return std::fputc(c, capability_out); }

}  // namespace

bool terminal_can_move_cursor() {
  char* cup = tigetstr("cup");
  return cup != nullptr && cup != reinterpret_cast<char*>(-1);
}

void terminal_send_capability(FILE* out, const char* name, int parameter) {
  char* s = tigetstr(name);
  if (!s || s == reinterpret_cast<char*>(-1)) return;
  capability_out = out;
  tputs(parameter >= 0 ? tiparm(s, parameter) : s, 1, put_out);
  std::fflush(out);
}
