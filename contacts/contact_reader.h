// Reading contacts out of the text of a file: vCard 2.1, 3.0 and 4.0, CSV
// with a header row (Google's two layouts, Outlook's, Thunderbird's and
// Quorbel's own) and abook's addressbook file.
//
// The reader walks the text once, one contact at a time, and keeps no
// more than the contact it is on. A malformed file stops it with the line
// number and what was wrong.
#ifndef QUORBEL_CONTACTS_CONTACT_READER_H
#define QUORBEL_CONTACTS_CONTACT_READER_H

#include <string_view>

#include "contacts/reader_state.h"

const char* contact_format_name(ContactFormat format);

// The format of a file's text, from its content: a vCard begins with
// BEGIN:VCARD, an abook file has its [format] section or numbered sections,
// anything else is taken as CSV.
ContactFormat detect_contact_format(std::string_view utf8);

const char* csv_layout_name(CsvLayout layout);

// Prepares to read text in the given format (Auto detects it); for CSV it
// reads the header. False with the error set when the text cannot be read
// in that format.
bool start_reading(ContactReader& reader, std::string_view utf8, ContactFormat format);

// The next contact, by the reader of the text's format.
ReadStep read_contact(ContactReader& reader, Contact& contact);

#endif  // QUORBEL_CONTACTS_CONTACT_READER_H
