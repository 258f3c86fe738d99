/*
 * Chooses which reader handles a text and passes each request for a contact to it. start_reading
 * must come first: it settles the format, by looking at the text when asked for Auto, and for CSV
 * also takes the header, so that read_contact can go by reader.format alone. The contact handed in
 * is reused, and each call wipes what the last one left.
 */
#include "contacts/contact_reader.h"

#include "contacts/abook_reader.h"
#include "contacts/csv_reader.h"
#include "contacts/text_util.h"
#include "contacts/vcard_reader.h"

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

bool starts_with_nocase(const char* at, const char* end, std::string_view word) {
  return starts_nocase(std::string_view(at, static_cast<size_t>(end - at)), word);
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
    // "[FORMAT]" in any letter case or a number such as "[0]" makes it abook; "[]" does not, since
    // at least one digit must stand between the brackets.
    if (*at == '[') {
      const char* p = at + 1;
      if (starts_with_nocase(p, end, "FORMAT]")) return ContactFormat::Abook;
      while (p < end && *p >= '0' && *p <= '9') ++p;
      if (p > at + 1 && p < end && *p == ']') return ContactFormat::Abook;
    }
    // The first line that is neither blank nor a comment decides; later lines are not looked at.
    break;
  }
  return ContactFormat::Csv;
}

bool start_reading(ContactReader& reader, std::string_view utf8, ContactFormat format) {
  begin_text(reader, utf8);
  reader.format = format == ContactFormat::Auto ? detect_contact_format(utf8) : format;
  reader.format_found = format == ContactFormat::Auto;
  // Only the first 4096 bytes are searched for a zero byte, so a large file costs no full scan.
  reader.binary = utf8.substr(0, 4096).find('\0') != std::string_view::npos;
  if (reader.format == ContactFormat::Csv) return start_csv(reader);
  return true;
}

ReadStep read_contact(ContactReader& reader, Contact& contact) {
  clear_contact(contact);
  switch (reader.format) {
    case ContactFormat::Vcard: return read_vcard(reader, contact);
    case ContactFormat::Csv: return read_csv_contact(reader, contact);
    case ContactFormat::Abook: return read_abook(reader, contact);
    // detect_contact_format does not return Auto, so start_reading leaves one of the three formats
    // above.
    case ContactFormat::Auto: break;
  }
  return ReadStep::End;
}
