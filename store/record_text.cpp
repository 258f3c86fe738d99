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

AddressLines address_lines(const AddressRecord& r, AddressBlock block) {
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
