// CSV with a header row, one row a contact.
#ifndef QUORBEL_CONTACTS_CSV_READER_H
#define QUORBEL_CONTACTS_CSV_READER_H

#include <string>
#include <vector>

#include "contacts/reader_state.h"

// Reads the header row: the delimiter, the layout and each column's role.
// False with the error set when it names no name column.
bool start_csv(ContactReader& reader);

// The next row into `contact` (cleared before).
ReadStep read_csv_contact(ContactReader& reader, Contact& contact);

// The columns that no role reads and that held something in a row read so
// far (what they held went nowhere), by their names in the header row.
std::vector<std::string> csv_columns_not_read(const ContactReader& reader);

#endif  // QUORBEL_CONTACTS_CSV_READER_H
