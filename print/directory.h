#ifndef QUORBEL_PRINT_DIRECTORY_H
#define QUORBEL_PRINT_DIRECTORY_H

#include <cstdint>

#include "print/printer_stream.h"
#include "store/record.h"

// D: prints the paged two-column telephone directory: as text, or set in
// type on the paper of the settings file when it says print_on_sheet = yes.
void directory_command();

constexpr int kRowColumns = 75;        // columns 0 to 74 of a row line
constexpr int kRightEntryColumn = 40;  // where the right entry starts

// The state of one directory run, reset at the start of every run.
struct DirectoryLayout {
  uint8_t page_number;                 // pages finished; the footer shows it after the increment
  uint8_t lines_on_page;               // printer lines on this page; 0: its heading is still to come
  bool left_entry_pending;             // a left entry waits in row_lines for its row to be printed
  char row_lines[3][kRowColumns + 1];  // names, addresses, city-state-zip lines; terminated
};

extern DirectoryLayout directory_layout;

enum class EntrySide { Left, Right };

// Adds a record to the directory: the heading first when the page is new,
// the row when it is complete.
void print_directory_entry(PrinterStream& stream, const AddressRecord& record);
// Writes the record's three lines into the row lines from column 0
// (blanking them first) or from column 40.
void place_entry(EntrySide side, const AddressRecord& record);
// Prints the three row lines and an empty line; ends the page when full.
void print_directory_row(PrinterStream& stream);

#endif  // QUORBEL_PRINT_DIRECTORY_H
