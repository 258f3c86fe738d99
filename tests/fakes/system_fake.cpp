/*
 * Answers the program's system calls from the settings in `fake`, and makes real hard links unless
 * told not to.
 */
#include "tests/fakes/fake.h"

#include <unistd.h>

#include <cstring>

int system_major_version() { return fake->os_major; }

bool system_keep_program_memory(uint16_t) { return fake->keep_memory_ok; }

bool system_allocate_block(uint16_t paragraphs, uint8_t** block, uint16_t* largest) {
  // One block of 65,535 * 16 = 1,048,560 bytes serves each request, so a new grant clears and
  // reuses the memory of the one before.
  static uint8_t memory[kFakeLargestBlock * kFakeParagraph];
  if (fake->allocation_fails || paragraphs > fake->largest_block || paragraphs == 0) {
    *largest = fake->largest_block;
    return false;
  }
  std::memset(memory, 0, paragraphs * kFakeParagraph);
  *block = memory;
  return true;
}

void system_clock(SystemTime* now) { *now = fake->clock; }

bool system_free_bytes(const char*, uint64_t* bytes) {
  ++fake->free_space_queries;
  *bytes = fake->free_bytes;
  return fake->free_bytes_known;
}

bool system_hard_link(const char* from, const char* to) { return !fake->no_hard_links && link(from, to) == 0; }

void system_checkpoint(const char* name) {
  if (fake->in_session && std::strcmp(name, fake->stop_at_checkpoint) == 0) _exit(99);
}

void system_exit(int status) {
  // The hook has to run first, because both ways out below leave this function: _exit ends the
  // process without running destructors, and the throw unwinds to the test.
  if (fake_on_exit) fake_on_exit();
  fake->exit_status = status;
  fake->exited = true;
  if (fake->in_session) _exit(status);
  throw FakeProgramEnded{status};
}
