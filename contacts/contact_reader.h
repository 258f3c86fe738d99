// Reading contacts out of the text of a file: vCard 2.1, 3.0 and 4.0, CSV
// with a header row (Google's two layouts, Outlook's, Thunderbird's and
// Quorbel's own) and abook's addressbook file.
//
// The reader walks the text once, one contact at a time, and keeps no
// more than the contact it is on. A malformed file stops it with the line
// number and what was wrong.
#ifndef QUORBEL_CONTACTS_CONTACT_READER_H
#define QUORBEL_CONTACTS_CONTACT_READER_H

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact.h"

enum class ContactFormat { Auto, Vcard, Csv, Abook };
const char* contact_format_name(ContactFormat format);

// The format of a file's text, from its content: a vCard begins with
// BEGIN:VCARD, an abook file has its [format] section or numbered sections,
// anything else is taken as CSV.
ContactFormat detect_contact_format(std::string_view utf8);

enum class CsvLayout { GoogleCurrent, GoogleOld, Outlook, Thunderbird, Quorbel, Other };
const char* csv_layout_name(CsvLayout layout);

// What one CSV column holds, from its header.
struct CsvColumn {
  uint8_t role;   // CsvRole, in csv_reader.cpp
  uint8_t group;  // which address or phone of the contact (Google numbers them)
  uint8_t flags;  // home, cell, preferred
};

struct ContactReader {
  ContactFormat format = ContactFormat::Auto;
  const char* at = nullptr;  // the rest of the text
  const char* end = nullptr;
  int line = 1;       // the line `at` is on
  std::string error;  // what was wrong, when a step gave Malformed
  int error_line = 0;

  // vCard
  std::string logical;  // one content line, unfolded
  std::string value;    // one value, decoded
  std::string scratch;
  std::string label;  // the first LABEL of the card

  // CSV
  CsvLayout layout = CsvLayout::Other;
  char delimiter = ',';
  std::vector<CsvColumn> columns;
  std::string cells;                // the cells of one row, back to back
  std::vector<uint32_t> cell_ends;  // where each ends in `cells`
  bool first_row = true;
  int row_line = 0;  // where the last row read began
};

// One line at reader.at, without its line end (LF or CR LF); moves the
// reader past it.
inline std::string_view take_line(ContactReader& reader) {
  const char* start = reader.at;
  const char* nl = static_cast<const char*>(std::memchr(start, '\n', reader.end - start));
  const char* stop = nl == nullptr ? reader.end : nl;
  reader.at = nl == nullptr ? reader.end : nl + 1;
  ++reader.line;
  if (stop > start && stop[-1] == '\r') --stop;
  return std::string_view(start, stop - start);
}

// Prepares to read text in the given format (Auto detects it); for CSV it
// reads the header. False with the error set when the text cannot be read
// in that format.
bool start_reading(ContactReader& reader, std::string_view utf8, ContactFormat format);

enum class ReadStep { Contact, End, Malformed };
ReadStep read_contact(ContactReader& reader, Contact& contact);

// One RFC 4180 record of CSV at reader.at: its cells into reader.cells and
// reader.cell_ends. Quoted cells may hold the delimiter, doubled quotes and
// line breaks. Blank lines are skipped.
ReadStep read_csv_row(ContactReader& reader);

// The readers of each format, behind read_contact.
ReadStep read_vcard(ContactReader& reader, Contact& contact);
bool start_csv(ContactReader& reader);
ReadStep read_csv_contact(ContactReader& reader, Contact& contact);
ReadStep read_abook(ContactReader& reader, Contact& contact);

#endif  // QUORBEL_CONTACTS_CONTACT_READER_H
