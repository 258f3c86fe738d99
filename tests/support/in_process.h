// In-process tests of one command: a small store holding given records,
// the fakes reset with the keys of the run, a fresh console with colours
// chosen, and the current record unpacked as it is on screen.
#ifndef QUORBEL_TESTS_SUPPORT_IN_PROCESS_H
#define QUORBEL_TESTS_SUPPORT_IN_PROCESS_H

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/session.h"

// `records` in slots 1 on, room for one more; record `current_record` unpacked.
struct InProcessList {
  std::vector<uint8_t> block;
  InProcessList(const std::vector<Fields>& records, const std::string& keys, uint16_t current_record = 1);
  ~InProcessList();
};

// Runs a command; a question the keys do not answer fails the test.
// message_line() and error_line() (tests/support/session.h) read what it
// left on the console.
void run_command(void (*command)());

#endif  // QUORBEL_TESTS_SUPPORT_IN_PROCESS_H
