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

bool terminal_type_usable(const char* type, char* why, size_t size) {
  int error = 0;
  if (setupterm(type, STDOUT_FILENO, &error) != OK) {
    std::snprintf(why, size, "unknown terminal type '%s'", type);
    return false;
  }
  char* cup = tigetstr("cup");
  bool can_move = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  cur_term = nullptr;
  if (!can_move) std::snprintf(why, size, "the terminal '%s' cannot move the cursor", type);
  return can_move;
}

void terminal_send_capability(FILE* out, const char* name, int parameter) {
  char* s = tigetstr(name);
  if (!s || s == reinterpret_cast<char*>(-1)) return;
  capability_out = out;
  tputs(parameter >= 0 ? tiparm(s, parameter) : s, 1, put_out);
  std::fflush(out);
}
