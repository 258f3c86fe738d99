// Helpers for the print tests: a store holding given records, the keys of
// the run, the message and error lines, and the printer's bytes cut into lines.
#ifndef QUORBEL_TESTS_SUPPORT_PRINT_HELPERS_H
#define QUORBEL_TESTS_SUPPORT_PRINT_HELPERS_H

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/session.h"

// A store holding `records` in slots 1 on, a fresh console, a ready printer
// and the keys of the run; record `current_record` is unpacked, as on screen.
struct PrintList {
  std::vector<uint8_t> block;
  PrintList(const std::vector<Fields>& records, const std::string& keys, uint16_t current_record = 1);
  ~PrintList();
};

// Runs a print command; a question the keys do not answer fails the test.
void run_print(void (*command)());

std::string message_line();
std::string error_line();
std::string printed();

// The printer's bytes as lines: each ends at a carriage return and line
// feed (not kept) or just after a form feed (kept); a rest without either
// is the last line.
std::vector<std::string> printer_lines(const std::string& bytes);

#endif  // QUORBEL_TESTS_SUPPORT_PRINT_HELPERS_H
