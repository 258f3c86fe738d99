// What the format readers share: the state of one reading as it walks a
// file's text, the steps a reader gives, and the helpers every format
// uses. The readers of each format build on it, and contact_reader on them.
#ifndef QUORBEL_CONTACTS_READER_STATE_H
#define QUORBEL_CONTACTS_READER_STATE_H

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact.h"
#include "contacts/row_card.h"

enum class ContactFormat { Auto, Vcard, Csv, Abook };

enum class CsvLayout { GoogleCurrent, GoogleOld, Outlook, Thunderbird, Quorbel, Other };

// What one CSV column holds, from its header.
struct CsvColumn {
  uint8_t role;   // CsvRole, in csv_columns.h
  uint8_t group;  // which address or phone of the contact (Google numbers them)
  uint8_t flags;  // home, cell, preferred
  bool unread_value = false;  // no role reads it, and a row read held something in it
};

struct ContactReader {
  ContactFormat format = ContactFormat::Auto;
  bool format_found = false;  // found in the text, not asked for: CSV is then what it was not
  bool binary = false;        // a 0 byte early in the text: no one's contacts file
  const char* at = nullptr;  // the rest of the text
  const char* end = nullptr;
  int line = 1;       // the line `at` is on
  std::string error;  // what was wrong, when a step gave Malformed
  int error_line = 0;

  // vCard
  std::string logical;  // one content line, unfolded
  std::string value;    // one value, decoded
  std::string scratch;
  std::string label;       // the first LABEL of the card
  bool has_label = false;  // whether the card has had one
  bool quorbel_file = false;  // a card so far carried Quorbel's own properties (its exports' first card does)

  // CSV
  CsvLayout layout = CsvLayout::Other;
  char delimiter = ',';
  std::vector<CsvColumn> columns;
  std::vector<std::string> header;  // each column's name as the header row writes it
  std::vector<int> label_of;        // a custom field's value column: its label's column (Google), else -1
  std::string cells;                // the cells of one row, back to back
  std::vector<uint32_t> cell_ends;  // where each ends in `cells`
  bool first_row = true;
  std::vector<RowValue> row_values;  // what a CSV row or abook entry holds beside its contact, for its card
  int row_line = 0;  // where the last row read began
};

enum class ReadStep { Contact, End, Malformed };

// Sets the reader at the start of a text, its last error forgotten.
void begin_text(ContactReader& reader, std::string_view utf8);

// What was wrong and on which line, for the step that gives Malformed.
void read_failed(ContactReader& reader, int line, std::string what);

// One line at reader.at, without its line end (LF, CR LF or CR CR LF); moves the
// reader past it. Inline: every line of a file goes through it.
inline std::string_view take_line(ContactReader& reader) {
  const char* start = reader.at;
  const char* nl = static_cast<const char*>(std::memchr(start, '\n', reader.end - start));
  const char* stop = nl == nullptr ? reader.end : nl;
  reader.at = nl == nullptr ? reader.end : nl + 1;
  ++reader.line;
  while (stop > start && stop[-1] == '\r') --stop;  // CR LF, and CR CR LF as some phones write
  return std::string_view(start, stop - start);
}

#endif  // QUORBEL_CONTACTS_READER_STATE_H
