// Helpers for the print tests: the printer's bytes, whole and cut into lines.
#ifndef QUORBEL_TESTS_SUPPORT_PRINT_HELPERS_H
#define QUORBEL_TESTS_SUPPORT_PRINT_HELPERS_H

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/in_process.h"

// Every job's bytes, one after another.
std::string printed();

// The printer's bytes as lines: each ends at a carriage return and line
// feed (not kept) or just after a form feed (kept); a rest without either
// is the last line.
std::vector<std::string> printer_lines(const std::string& bytes);

#endif  // QUORBEL_TESTS_SUPPORT_PRINT_HELPERS_H
