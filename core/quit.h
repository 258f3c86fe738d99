// Leaving the program: the one way out. The quit question and its save, and
// the end that a closed terminal or a signal from outside brings.
#ifndef QUORBEL_CORE_QUIT_H
#define QUORBEL_CORE_QUIT_H

#include <cstdint>

// ESC: asks, and when confirmed saves a changed list and ends the program.
void quit_program();
// Whole 192-byte blocks that fit in the free space of the list's folder.
uint64_t free_blocks_on_disk();
// The terminal went away or the program was told to stop: a changed list is
// saved as a confirmed quit would save it, without asking, and the program
// ends: with status 0, or 1 (and the reason on standard error) when the
// changed list could not be saved.
[[noreturn]] void quit_on_signal();

#endif  // QUORBEL_CORE_QUIT_H
