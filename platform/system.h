// System services: the operating system's version, memory, the clock, the
// free space of the current directory's file system, and ending the program.
//
// system_posix.cpp is linked into the program; tests link system_fake.cpp,
// whose behaviour tests/fakes/fake.h sets.
#ifndef QUORBEL_PLATFORM_SYSTEM_H
#define QUORBEL_PLATFORM_SYSTEM_H

#include <cstdint>

// The operating system's major version number.
int system_major_version();

// Keeps the first `paragraphs` paragraphs of the program's own memory and
// gives the rest back. False when the system refuses.
bool system_keep_program_memory(uint16_t paragraphs);

// Obtains a block of `paragraphs` paragraphs of 16 bytes, all zero bytes. On
// refusal gives false and the size of the largest block the system could give.
bool system_allocate_block(uint16_t paragraphs, uint8_t** block, uint16_t* largest);

struct SystemTime {
  int day, month, year, hour, minute;
};
void system_clock(SystemTime* now);

// Free bytes on the file system that holds `folder`; false when that
// cannot be learned.
bool system_free_bytes(const char* folder, uint64_t* bytes);

// Gives the file `from` the second name `to`; false where the file system
// has no hard links.
bool system_hard_link(const char* from, const char* to);

// A named point of a multi-step file operation. The program does nothing
// there; a test can stop the process at one to see what the disk then holds.
void system_checkpoint(const char* name);

// Ends the process with the given status. The terminal is restored first.
[[noreturn]] void system_exit(int status);

#endif  // QUORBEL_PLATFORM_SYSTEM_H
