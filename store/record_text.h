// The lines a record is shown and printed as: the name line, the address
// and the city-state-zip line, as the record panel, the printed labels and
// directory, the pages and the contacts reports have them. Each is made from
// the record it is given and nothing else; where two of them differ, the
// difference is a parameter, so the rules stand side by side here.
//
// A line holds the record's own bytes, code page 437; utf8_text gives it as
// UTF-8 for the pages and the reports.
#ifndef QUORBEL_STORE_RECORD_TEXT_H
#define QUORBEL_STORE_RECORD_TEXT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "store/record.h"

// The characters of a field: up to its first 0 byte, at most its width.
// What lies past that 0 is whatever an edit left there (a shorter value
// typed over a longer one), and means nothing.
inline std::string_view field_text(const char* field, size_t width) {
  return std::string_view(field, strnlen(field, width));
}
template <size_t N>
std::string_view field_text(const char (&field)[N]) {
  return field_text(field, N);
}

// Whether two fields hold the same characters.
template <size_t N>
bool same_field(const char (&a)[N], const char (&b)[N]) {
  return field_text(a) == field_text(b);
}

// Whether two records hold the same: the characters of each field, the
// categories and the last byte.
bool same_record_content(const AddressRecord& a, const AddressRecord& b);

// When the middle name gives way to its initial and ".".
enum class NameRule : uint8_t {
  Screen,   // the record panel: when the three names and the 3 characters of ", " and " " pass 41
  Printed,  // labels, the directory, pages and reports: when the three names pass 35
};

enum class TrailingBlanks : uint8_t { Kept, Trimmed };

// The last name; when the first or the middle name is not empty, then ", ",
// the first name, one blank and the middle name, or its initial and "."
// when the names are long by the rule (an empty middle name gives nothing
// either way, so the line ends in the blank unless trimmed).
std::string name_line(const AddressRecord& record, NameRule rule, TrailingBlanks trailing = TrailingBlanks::Kept);

// Where the state stands in the city-state-zip line.
enum class StateRule : uint8_t {
  AfterCity,  // labels and envelopes: ", " and the state only after a city
  Always,     // the directory and the record panel: ", " only after a city, the state always
};

// The city, then ", " and the state as the rule says, then two blanks and
// the zip code.
std::string city_line(const AddressRecord& record, StateRule rule);

// The first, middle and last name, the empty ones left out, one blank
// between the others: the name as an envelope is addressed.
std::string natural_name_line(const AddressRecord& record);

// The three lines of a record in each place it is set as a block: a name
// line, the address, a city-state-zip line.
enum class AddressBlock : uint8_t {
  RecordPanel,     // name line by NameRule::Screen, state Always
  Label,           // name line by NameRule::Printed, state AfterCity
  DirectoryEntry,  // name line by NameRule::Printed, state Always
  Envelope,        // natural_name_line, state AfterCity
};
using AddressLines = std::array<std::string, 3>;

// How the parts of a line are joined.
enum class LineJoin : uint8_t {
  // The program's own rule, for the screen and the printed text: ", " and
  // the blanks stand whether or not the parts beside them are there
  // ("Torny-le-Grand,   1748", ", Prince").
  Fixed,
  // As a person writes them, for the pages Quorbel typesets: each field
  // without the blanks around it, only the parts that are there, one blank
  // or ", " between them ("Torny-le-Grand 1748", "Prince").
  AsWritten,
};
AddressLines address_lines(const AddressRecord& record, AddressBlock block, LineJoin join = LineJoin::Fixed);

// A postal address as parts of text, UTF-8, each without the blanks around
// it: a record's own fields (address_parts), or what the jobs find of it in
// the record's kept card, whole where the record's fields cut it.
// How a text's bytes stand for its characters.
enum class TextCoding : uint8_t { Cp437, Utf8 };

// The name line of `rule` of three names, each without blanks around it,
// joined as written (LineJoin::AsWritten): the record's own rule, for
// names that are not the record's fields (coding tells how to count their
// characters and take an initial).
std::string written_name_line(std::string_view last, std::string_view first, std::string_view middle, NameRule rule,
                              TextCoding coding);
// First, middle and last, as an envelope has them.
std::string written_natural_name_line(std::string_view last, std::string_view first, std::string_view middle);

struct AddressParts {
  std::string last;  // the names (UTF-8)
  std::string first;
  std::string middle;
  std::string street;
  std::string city;
  std::string region;
  std::string postcode;
  std::string country;  // "" for none
};
AddressParts address_parts(const AddressRecord& record);

// Where the state stands in the city line of each block.
StateRule state_rule(AddressBlock block);

// The city-state-zip line of an address's parts, joined as written
// (LineJoin::AsWritten): the same rule as a record's own line, for text
// that is not the record's (UTF-8 in, UTF-8 out).
std::string written_city_line(std::string_view city, std::string_view state, std::string_view zip, StateRule rule);

// The phone number without the blanks around it; empty when there is none.
std::string phone_text(const AddressRecord& record);

// Code page 437 bytes as UTF-8, each byte as its glyph (platform/cp437.h).
std::string utf8_text(std::string_view pc_text);

#endif  // QUORBEL_STORE_RECORD_TEXT_H
