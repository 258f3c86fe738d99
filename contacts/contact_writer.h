// Writing records out: vCard 3.0 and 4.0, Quorbel's own CSV, the CSV that
// Google Contacts imports, and abook's addressbook file. Output is UTF-8;
// every field byte goes out as its PC glyph, so that Quorbel's own formats
// (vCard and Quorbel CSV) bring a list back byte for byte.
//
// What a format has no place for travels in Quorbel's own properties and
// columns: the category numbers of each record, the eight category names
// (with the first record), and a birthday that is not a date.
//
// Quorbel CSV has one column a field, in this order:
//   Last Name, First Name, Middle Name, Address, City, State, Zip Code,
//   Phone, Birthday, Notes, Categories (the names, separated by " ::: "),
//   Category Numbers (the digits 1 to 8, as "135"),
//   Category 1 ... Category 8 (the eight names, on the first row only).
#ifndef QUORBEL_CONTACTS_CONTACT_WRITER_H
#define QUORBEL_CONTACTS_CONTACT_WRITER_H

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/card_entry.h"
#include "store/record.h"

// A record's field as the writers take it: its bytes, up to its width or a
// 0 byte.
struct RecordField {
  const char* bytes;
  size_t width;
};
template <size_t N>
RecordField field_of(const char (&field)[N]) {
  return {field, N};
}

enum class ExportFormat { Vcard3, Vcard4, QuorbelCsv, GoogleCsv, Abook };

// `entries`, where given, has one entry a record, made of its kept card:
// an abook file or a Google CSV then gives each record whole
// (contacts/card_entry.h).
void write_contacts(ExportFormat format, const std::vector<const AddressRecord*>& records, const CategoryTable& table,
                    std::string& out, const std::vector<CardEntry>* entries = nullptr);

void write_vcards(const std::vector<const AddressRecord*>& records, const CategoryTable& table, bool v4,
                  std::string& out);

// One record's card, with `uid` as its UID (none when empty); `first`
// carries the table of eight category names.
void write_vcard(const AddressRecord& record, const CategoryTable& table, bool first, bool v4, std::string_view uid,
                 std::string& out);

// vCard's content lines: escaped text, and the folding of a line longer than
// 75 octets into continuation lines that begin with a blank, never inside
// a UTF-8 character. Each line ends in CR LF.
void append_vcard_text(const char* field, size_t width, std::string& out);
void append_folded_line(std::string_view line, std::string& out);
// The line `name_colon` + `text` escaped as a vCard text value, folded.
void append_property_line(std::string_view name_colon, std::string_view text, std::string& out);

// One CSV cell, quoted when it holds a comma, a quote or a line break.
void append_csv_cell(const std::string& text, std::string& out);

#endif  // QUORBEL_CONTACTS_CONTACT_WRITER_H
