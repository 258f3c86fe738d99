#include "contacts/contact_reader.h"

#include <cstring>

const char* const kLostNames[kLostKinds] = {
    "e-mail",        "organisation",   "title",        "nickname", "website",
    "country",       "second address", "second phone", "photo",    "name prefix or suffix",
    "other details",
};

std::string lost_text(uint16_t lost) {
  std::string out;
  for (int k = 0; k < kLostKinds; ++k) {
    if ((lost & (1u << k)) == 0) continue;
    if (!out.empty()) out.append(", ");
    out.append(kLostNames[k]);
  }
  return out;
}

void clear_contact(Contact& contact) {
  contact.line = 0;
  contact.family = contact.given = contact.middle = contact.prefix = contact.suffix = std::string_view();
  contact.formatted = contact.organisation = std::string_view();
  contact.company = false;
  contact.addresses.clear();
  contact.phones.clear();
  contact.birthday = contact.note = std::string_view();
  contact.categories.clear();
  contact.lost = 0;
  contact.has_exact_birthday = false;
  contact.exact_birthday = std::string_view();
  contact.has_category_numbers = false;
  contact.category_numbers = 0;
  contact.has_category_names = false;
  for (std::string_view& name : contact.category_names) name = std::string_view();
  contact.owned_used = 0;
}

std::string& owned_text(Contact& contact) {
  if (contact.owned_used == contact.owned.size()) contact.owned.emplace_back();
  std::string& s = contact.owned[contact.owned_used++];
  s.clear();
  return s;
}

const char* contact_format_name(ContactFormat format) {
  switch (format) {
    case ContactFormat::Auto: return "auto";
    case ContactFormat::Vcard: return "vCard";
    case ContactFormat::Csv: return "CSV";
    case ContactFormat::Abook: return "abook";
  }
  return "?";
}

const char* csv_layout_name(CsvLayout layout) {
  switch (layout) {
    case CsvLayout::GoogleCurrent: return "Google Contacts";
    case CsvLayout::GoogleOld: return "Google Contacts (older layout)";
    case CsvLayout::Outlook: return "Outlook";
    case CsvLayout::Thunderbird: return "Thunderbird";
    case CsvLayout::Quorbel: return "Quorbel";
    case CsvLayout::Other: return "other";
  }
  return "?";
}

namespace {

bool starts_with_nocase(const char* at, const char* end, const char* word) {
  size_t n = std::strlen(word);
  if (static_cast<size_t>(end - at) < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = at[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  return true;
}

}  // namespace

ContactFormat detect_contact_format(std::string_view utf8) {
  const char* at = utf8.data();
  const char* end = at + utf8.size();
  // Look at the first lines that say something: blank lines and abook's
  // comments come before the first word of every format.
  while (at < end) {
    while (at < end && (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n')) ++at;
    if (at == end) break;
    if (*at == '#') {
      while (at < end && *at != '\n') ++at;
      continue;
    }
    if (starts_with_nocase(at, end, "BEGIN:VCARD") || starts_with_nocase(at, end, "BEGIN: VCARD"))
      return ContactFormat::Vcard;
    if (*at == '[') {
      const char* p = at + 1;
      if (starts_with_nocase(p, end, "FORMAT]")) return ContactFormat::Abook;
      while (p < end && *p >= '0' && *p <= '9') ++p;
      if (p > at + 1 && p < end && *p == ']') return ContactFormat::Abook;
    }
    break;
  }
  return ContactFormat::Csv;
}

bool start_reading(ContactReader& reader, std::string_view utf8, ContactFormat format) {
  reader.at = utf8.data();
  reader.end = utf8.data() + utf8.size();
  reader.line = 1;
  reader.error.clear();
  reader.error_line = 0;
  reader.first_row = true;
  reader.format = format == ContactFormat::Auto ? detect_contact_format(utf8) : format;
  if (reader.format == ContactFormat::Csv) return start_csv(reader);
  return true;
}

ReadStep read_contact(ContactReader& reader, Contact& contact) {
  clear_contact(contact);
  switch (reader.format) {
    case ContactFormat::Vcard: return read_vcard(reader, contact);
    case ContactFormat::Csv: return read_csv_contact(reader, contact);
    case ContactFormat::Abook: return read_abook(reader, contact);
    case ContactFormat::Auto: break;
  }
  return ReadStep::End;
}
