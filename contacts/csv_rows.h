// CSV's rows, RFC 4180: a state machine over the bytes, its states named as
// in Python's csv module, one transition function that says what each byte
// does, and a driver that keeps the cells. What the cells mean is the
// column vocabulary's (csv_columns.h).
#ifndef QUORBEL_CONTACTS_CSV_ROWS_H
#define QUORBEL_CONTACTS_CSV_ROWS_H

#include <string_view>

#include "contacts/reader_state.h"

enum class CsvState { StartRecord, StartField, InField, InQuotedField, QuoteInQuotedField };

// What a byte does to the row.
enum class CsvAction {
  Keep,     // it is the cell's
  Skip,     // it is not: a quote of the syntax, or a blank line before the row
  EndCell,  // the delimiter: the cell ends
  EndRow,   // a line break outside quotes: the cell and the row end
  Fail,     // text after the closing quote of a cell
};

struct CsvStep {
  CsvState state;  // the state after the byte
  CsvAction action;
};

// The one transition: the state a byte leads to from `state`, and what it
// does. A doubled quote inside quotes is one quote of the cell.
CsvStep csv_transition(CsvState state, char c, char delimiter);

// The delimiter of a header line: whichever of comma, semicolon and tab
// it has most of outside quotes (Outlook writes semicolons in some countries).
char guess_delimiter(const char* at, const char* end);

// One row of CSV at reader.at: its cells into reader.cells and
// reader.cell_ends, and where it began into reader.row_line. Quoted cells
// may hold the delimiter, doubled quotes and line breaks. Blank lines are
// skipped; a row ends at CR LF, LF or a lone CR, or at the end of the text.
ReadStep read_csv_row(ContactReader& reader);

// Cell i of the row read last.
std::string_view csv_cell(const ContactReader& reader, size_t i);

#endif  // QUORBEL_CONTACTS_CSV_ROWS_H
