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

std::string name_line(const AddressRecord& r, NameRule rule, TrailingBlanks trailing) {
  std::string_view last = field_text(r.last_name);
  std::string_view first = field_text(r.first_name);
  std::string_view middle = field_text(r.middle_name);
  std::string line(last);
  if (!first.empty() || !middle.empty()) {
    line += ", ";
    line += first;
    line += ' ';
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
    if (!state.empty() && !line.empty()) line += ", ";
    line += state;
  }
  if (!zip.empty() && !line.empty()) line += ' ';
  line += zip;
  return line;
}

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
  if (part.empty()) return;
  if (!line.empty()) line += between;
  line += part;
}

// The name line of `rule`'s middle name, its parts joined as written.
std::string written_name_line(const AddressRecord& r, NameRule rule) {
  std::string_view last = trimmed(field_text(r.last_name));
  std::string_view first = trimmed(field_text(r.first_name));
  std::string_view middle = trimmed(field_text(r.middle_name));
  std::string given(first);
  if (last.size() + first.size() + middle.size() <= whole_middle_name_limit(rule)) {
    join_part(given, middle, " ");
  } else if (!middle.empty()) {
    join_part(given, std::string(1, middle[0]) + ".", " ");
  }
  std::string line(last);
  join_part(line, given, ", ");
  return line;
}

std::string written_natural_name_line(const AddressRecord& r) {
  std::string line;
  for (std::string_view name : {field_text(r.first_name), field_text(r.middle_name), field_text(r.last_name)}) {
    join_part(line, trimmed(name), " ");
  }
  return line;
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
  return {written_natural_name_line(r), address, written_city_line(r, StateRule::AfterCity)};
}

}  // namespace

AddressParts address_parts(const AddressRecord& r) {
  AddressParts parts;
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
  for (char c : pc_text) append_utf8(kCp437Glyphs[static_cast<unsigned char>(c)], out);
  return out;
}

bool same_record_content(const AddressRecord& a, const AddressRecord& b) {
  return same_field(a.last_name, b.last_name) && same_field(a.first_name, b.first_name) &&
         same_field(a.middle_name, b.middle_name) && same_field(a.address, b.address) && same_field(a.city, b.city) &&
         same_field(a.state, b.state) && same_field(a.zip_code, b.zip_code) &&
         same_field(a.phone_number, b.phone_number) && same_field(a.birthday, b.birthday) &&
         same_field(a.notes, b.notes) && a.categories == b.categories && a.reserved == b.reserved;
}
