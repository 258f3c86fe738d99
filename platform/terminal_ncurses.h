// The ncurses terminal on streams of the caller's choice, for measuring
// what it sends (bench/). The program itself opens it with terminal_open.
#ifndef QUORBEL_PLATFORM_TERMINAL_NCURSES_H
#define QUORBEL_PLATFORM_TERMINAL_NCURSES_H

#include <cstddef>
#include <cstdio>

bool terminal_open_on(const char* type, FILE* out, FILE* in);

// Sends the terminal's own string for a terminfo capability (with one
// numeric parameter, or none when it is negative) if it has one.
void terminal_send_capability(FILE* out, const char* name, int parameter);

// True when the terminal opened can move the cursor.
bool terminal_can_move_cursor();

#endif  // QUORBEL_PLATFORM_TERMINAL_NCURSES_H
