// Leaving the program: the quit question, and saving a changed list.
#ifndef QUORBEL_STORE_QUIT_H
#define QUORBEL_STORE_QUIT_H

#include <cstdint>

// ESC: asks, and when confirmed saves a changed list and ends the program.
void quit_program();
// Whole 192-byte blocks that fit in the free space of the current directory.
uint64_t free_blocks_on_disk();
// The terminal went away or the program was told to stop: a changed list is
// saved as a confirmed quit would save it, without asking, and the program ends.
[[noreturn]] void quit_on_signal();

#endif  // QUORBEL_STORE_QUIT_H
