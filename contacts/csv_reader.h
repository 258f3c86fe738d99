// CSV with a header row, one record a contact.
#ifndef QUORBEL_CONTACTS_CSV_READER_H
#define QUORBEL_CONTACTS_CSV_READER_H

#include "contacts/reader_state.h"

// Reads the header row: the delimiter, the layout and each column's role.
// False with the error set when it names no name column.
bool start_csv(ContactReader& reader);

// The next record into `contact` (cleared before).
ReadStep read_csv_contact(ContactReader& reader, Contact& contact);

// One RFC 4180 record of CSV at reader.at: its cells into reader.cells and
// reader.cell_ends. Quoted cells may hold the delimiter, doubled quotes and
// line breaks. Blank lines are skipped.
ReadStep read_csv_row(ContactReader& reader);

#endif  // QUORBEL_CONTACTS_CSV_READER_H
