/*
 * Turns a record's fixed-width fields into lines of text by two parallel routes. address_lines
 * picks the route: the fixed join uses name_line, city_line and natural_name_line, which put the
 * fields in as they stand, while the as-written join trims each field and passes it to the
 * string_view overloads, which add a separator only between parts that have text. Those overloads
 * also serve names and cities that are not a record's fields. Nothing is kept between calls, so
 * they need no order.
 */
#include "store/record_text.h"

#include "platform/cp437.h"
#include "platform/text.h"

namespace {

// The longest the three names may be together and still keep the middle
// name whole.
size_t whole_middle_name_limit(NameRule rule) {
  // The panel counts the 3 characters of ", " and " " with the names.
  return rule == NameRule::Screen ? 41 - 3 : 35;
}

}  // namespace

// A missing part still leaves its separators: last "Smith" and middle "Lee" without a first name
// give "Smith,  Lee" with two blanks, and a lone first name "Ann" gives ", Ann " unless trimmed.
std::string name_line(const AddressRecord& r, NameRule rule, TrailingBlanks trailing) {
  std::string_view last = field_text(r.last_name);
  std::string_view first = field_text(r.first_name);
  std::string_view middle = field_text(r.middle_name);
  std::string line(last);
  if (!first.empty() || !middle.empty()) {
    line += ", ";
    line += first;
    line += ' ';
    // With 36 characters in the three names, the middle name stays whole on the screen (limit 38)
    // and shrinks to its initial in print (limit 35).
    if (last.size() + first.size() + middle.size() <= whole_middle_name_limit(rule)) {
      line += middle;
    } else if (!middle.empty()) {
      line += middle[0];
      line += '.';
    }
  }
  if (trailing == TrailingBlanks::Trimmed) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
  }
  return line;
}

std::string city_line(const AddressRecord& r, StateRule rule) {
  std::string_view city = field_text(r.city);
  std::string line(city);
  if (!city.empty()) line += ", ";
  // Without a city, "IL" and "62704" give "IL  62704" under Always, but only the two blanks and
  // the zip code under AfterCity.
  if (!city.empty() || rule == StateRule::Always) line += field_text(r.state);
  line += "  ";
  line += field_text(r.zip_code);
  return line;
}

std::string natural_name_line(const AddressRecord& r) {
  std::string line;
  for (std::string_view name : {field_text(r.first_name), field_text(r.middle_name), field_text(r.last_name)}) {
    if (name.empty()) continue;
    if (!line.empty()) line += ' ';
    line += name;
  }
  return line;
}

std::string written_city_line(std::string_view city, std::string_view state, std::string_view zip, StateRule rule) {
  std::string line(city);
  if (!city.empty() || rule == StateRule::Always) {
    // The comma needs a state as well as a city: "Springfield" and "62704" alone give "Springfield
    // 62704".
    if (!state.empty() && !line.empty()) line += ", ";
    line += state;
  }
  if (!zip.empty() && !line.empty()) line += ' ';
  line += zip;
  return line;
}

// address_lines and written_address_lines name their rules themselves instead of calling this, so
// a changed rule has to be changed in all three.
StateRule state_rule(AddressBlock block) {
  return block == AddressBlock::Label || block == AddressBlock::Envelope ? StateRule::AfterCity : StateRule::Always;
}

namespace {

// A field without the blanks before and after its text.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Appends `part` when it is there, after `between` when the line has text.
void join_part(std::string& line, std::string_view part, const char* between) {
  // Leaving before the separator is added is what keeps an empty part from putting a stray comma
  // or blank in the line.
  if (part.empty()) return;
  if (!line.empty()) line += between;
  line += part;
}

// How many characters a text has: a byte each in code page 437, a code
// point each in UTF-8.
size_t characters(std::string_view text, TextCoding coding) {
  if (coding == TextCoding::Cp437) return text.size();
  size_t n = 0;
  // A UTF-8 continuation byte has 10 as its top two bits; counting the other bytes counts code
  // points, so the pair C3 A9 counts once.
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The first character of a text.
std::string_view first_character(std::string_view text, TextCoding coding) {
  // Empty text keeps n at 0; otherwise the first byte is taken with its continuation bytes, so
  // that the initial is not half a code point.
  size_t n = text.empty() ? 0 : 1;
  if (coding == TextCoding::Utf8)
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
  return text.substr(0, n);
}

std::string written_name_line(const AddressRecord& r, NameRule rule) {
  return ::written_name_line(trimmed(field_text(r.last_name)), trimmed(field_text(r.first_name)),
                             trimmed(field_text(r.middle_name)), rule, TextCoding::Cp437);
}

std::string written_natural_name_line(const AddressRecord& r) {
  // The "::" is needed: this function hides the global one of the same name, and string_view
  // arguments make the compiler look in std, not in the global namespace.
  return ::written_natural_name_line(trimmed(field_text(r.last_name)), trimmed(field_text(r.first_name)),
                                     trimmed(field_text(r.middle_name)));
}

std::string written_city_line(const AddressRecord& r, StateRule rule) {
  return written_city_line(trimmed(field_text(r.city)), trimmed(field_text(r.state)), trimmed(field_text(r.zip_code)),
                           rule);
}

AddressLines written_address_lines(const AddressRecord& r, AddressBlock block) {
  std::string address(trimmed(field_text(r.address)));
  switch (block) {
    case AddressBlock::RecordPanel:
      return {written_name_line(r, NameRule::Screen), address, written_city_line(r, StateRule::Always)};
    case AddressBlock::Label:
      return {written_name_line(r, NameRule::Printed), address, written_city_line(r, StateRule::AfterCity)};
    case AddressBlock::DirectoryEntry:
      return {written_name_line(r, NameRule::Printed), address, written_city_line(r, StateRule::Always)};
    case AddressBlock::Envelope:
      break;
  }
  // Envelope arrives here, and so would a new AddressBlock value without a case of its own.
  return {written_natural_name_line(r), address, written_city_line(r, StateRule::AfterCity)};
}

}  // namespace

// The first and middle names are joined before the last name goes in front, so "Smith" and "Lee"
// give "Smith, Lee" whether "Lee" is the first or the middle name.
std::string written_name_line(std::string_view last, std::string_view first, std::string_view middle, NameRule rule,
                              TextCoding coding) {
  std::string given(first);
  if (characters(last, coding) + characters(first, coding) + characters(middle, coding) <=
      whole_middle_name_limit(rule)) {
    join_part(given, middle, " ");
  } else if (!middle.empty()) {
    join_part(given, std::string(first_character(middle, coding)) + ".", " ");
  }
  std::string line(last);
  join_part(line, given, ", ");
  return line;
}

std::string written_natural_name_line(std::string_view last, std::string_view first, std::string_view middle) {
  std::string line;
  for (std::string_view name : {first, middle, last}) join_part(line, name, " ");
  return line;
}

// A record has no field for the country, so that part stays empty.
AddressParts address_parts(const AddressRecord& r) {
  AddressParts parts;
  parts.last = utf8_text(trimmed(field_text(r.last_name)));
  parts.first = utf8_text(trimmed(field_text(r.first_name)));
  parts.middle = utf8_text(trimmed(field_text(r.middle_name)));
  parts.street = utf8_text(trimmed(field_text(r.address)));
  parts.city = utf8_text(trimmed(field_text(r.city)));
  parts.region = utf8_text(trimmed(field_text(r.state)));
  parts.postcode = utf8_text(trimmed(field_text(r.zip_code)));
  return parts;
}

std::string phone_text(const AddressRecord& r) { return std::string(trimmed(field_text(r.phone_number))); }

AddressLines address_lines(const AddressRecord& r, AddressBlock block, LineJoin join) {
  if (join == LineJoin::AsWritten) return written_address_lines(r, block);
  std::string address(field_text(r.address));
  switch (block) {
    case AddressBlock::RecordPanel:
      return {name_line(r, NameRule::Screen), address, city_line(r, StateRule::Always)};
    case AddressBlock::Label:
      return {name_line(r, NameRule::Printed), address, city_line(r, StateRule::AfterCity)};
    case AddressBlock::DirectoryEntry:
      return {name_line(r, NameRule::Printed), address, city_line(r, StateRule::Always)};
    case AddressBlock::Envelope:
      break;
  }
  return {natural_name_line(r), address, city_line(r, StateRule::AfterCity)};
}

std::string utf8_text(std::string_view pc_text) {
  std::string out;
  out.reserve(pc_text.size());
  // Plain char may be signed; without the cast, bytes from 0x80 up could become negative indexes
  // into the glyph table.
  for (char c : pc_text) append_utf8(kCp437Glyphs[static_cast<unsigned char>(c)], out);
  return out;
}

// Comparing field by field ignores leftovers after a 0 byte, which memcmp over the 192 bytes would
// count as a difference. Blanks do count: "Ann" and "Ann " differ.
bool same_record_content(const AddressRecord& a, const AddressRecord& b) {
  return same_field(a.last_name, b.last_name) && same_field(a.first_name, b.first_name) &&
         same_field(a.middle_name, b.middle_name) && same_field(a.address, b.address) && same_field(a.city, b.city) &&
         same_field(a.state, b.state) && same_field(a.zip_code, b.zip_code) &&
         same_field(a.phone_number, b.phone_number) && same_field(a.birthday, b.birthday) &&
         same_field(a.notes, b.notes) && a.categories == b.categories && a.reserved == b.reserved;
}
