#include <cstring>

#include "contacts/contact_writer.h"
#include "contacts/charset.h"
#include "contacts/map_record.h"
#include "contacts/pc_text.h"
#include "platform/cp437.h"

namespace {

constexpr size_t kFoldAt = 75;

bool field_empty(const char* field) { return field[0] == 0; }

// "First Middle Last", the way address books show a name.
void append_formatted_name(const AddressRecord& r, std::string& line) {
  const char* parts[3] = {r.first_name, r.middle_name, r.last_name};
  bool any = false;
  for (const char* p : parts) {
    if (field_empty(p)) continue;
    if (any) line.push_back(' ');
    append_vcard_text(p, 20, line);
    any = true;
  }
}

void write_card(const AddressRecord& r, const CategoryTable& table, bool first, bool v4, std::string& line,
                std::string& out) {
  out.append("BEGIN:VCARD\r\n");
  out.append(v4 ? "VERSION:4.0\r\n" : "VERSION:3.0\r\n");
  line.assign("N:");
  append_vcard_text(r.last_name, sizeof r.last_name, line);
  line.push_back(';');
  append_vcard_text(r.first_name, sizeof r.first_name, line);
  line.push_back(';');
  append_vcard_text(r.middle_name, sizeof r.middle_name, line);
  line.append(";;");
  append_folded_line(line, out);
  line.assign("FN:");
  append_formatted_name(r, line);
  append_folded_line(line, out);
  if (!field_empty(r.address) || !field_empty(r.city) || !field_empty(r.state) || !field_empty(r.zip_code)) {
    line.assign(v4 ? "ADR;TYPE=home:;;" : "ADR;TYPE=HOME:;;");
    append_vcard_text(r.address, sizeof r.address, line);
    line.push_back(';');
    append_vcard_text(r.city, sizeof r.city, line);
    line.push_back(';');
    append_vcard_text(r.state, sizeof r.state, line);
    line.push_back(';');
    append_vcard_text(r.zip_code, sizeof r.zip_code, line);
    line.push_back(';');
    append_folded_line(line, out);
  }
  if (!field_empty(r.phone_number)) {
    line.assign(v4 ? "TEL;VALUE=text;TYPE=home,voice:" : "TEL;TYPE=HOME,VOICE:");
    append_vcard_text(r.phone_number, sizeof r.phone_number, line);
    append_folded_line(line, out);
  }
  if (!field_empty(r.birthday)) {
    std::string_view birthday(r.birthday, field_length(r.birthday, sizeof r.birthday));
    if (birthday_is_date(birthday)) {
      line.assign("BDAY:");
      if (!v4) {
        line.append(birthday);
      } else if (birthday[0] == '-') {
        line.append("--").append(birthday.substr(2, 2)).append(birthday.substr(5, 2));
      } else {
        line.append(birthday.substr(0, 4)).append(birthday.substr(5, 2)).append(birthday.substr(8, 2));
      }
    } else {
      line.assign("X-QUORBEL-BIRTHDAY:");
      append_vcard_text(r.birthday, sizeof r.birthday, line);
    }
    append_folded_line(line, out);
  }
  if (!field_empty(r.notes)) {
    line.assign("NOTE:");
    append_vcard_text(r.notes, sizeof r.notes, line);
    append_folded_line(line, out);
  }
  if (r.categories != 0) {
    line.assign("CATEGORIES:");
    bool any = false;
    for (int k = 0; k < kCategoryCount; ++k) {
      if ((r.categories & (1u << k)) == 0 || table.names[k][0] == 0) continue;
      if (any) line.push_back(',');
      append_vcard_text(table.names[k], kCategoryNameLength, line);
      any = true;
    }
    if (any) append_folded_line(line, out);
    line.assign("X-QUORBEL-CATEGORIES:");
    for (int k = 0; k < kCategoryCount; ++k)
      if (r.categories & (1u << k)) line.push_back(static_cast<char>('1' + k));
    append_folded_line(line, out);
  }
  if (first) {
    line.assign("X-QUORBEL-CATEGORY-NAMES:");
    for (int k = 0; k < kCategoryCount; ++k) {
      if (k > 0) line.push_back(';');
      append_vcard_text(table.names[k], kCategoryNameLength, line);
    }
    append_folded_line(line, out);
  }
  out.append("END:VCARD\r\n");
}

}  // namespace

void append_vcard_text(const char* field, size_t width, std::string& out) {
  for (size_t i = 0; i < width && field[i] != 0; ++i) {
    unsigned char b = static_cast<unsigned char>(field[i]);
    if (b == '\\' || b == ',' || b == ';') {
      out.push_back('\\');
      out.push_back(static_cast<char>(b));
    } else if (b >= 0x20 && b < 0x7F) {
      out.push_back(static_cast<char>(b));
    } else {
      append_utf8(kCp437Glyphs[b], out);
    }
  }
}

void append_folded_line(const std::string& line, std::string& out) {
  size_t at = 0, room = kFoldAt;
  while (line.size() - at > room) {
    size_t cut = at + room;
    // Back off to the start of a UTF-8 character.
    while (cut > at && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line, at, cut - at);
    out.append("\r\n ");
    at = cut;
    room = kFoldAt - 1;  // the blank that starts a continuation counts
  }
  out.append(line, at, std::string::npos);
  out.append("\r\n");
}

void write_vcards(const std::vector<const AddressRecord*>& records, const CategoryTable& table, bool v4,
                  std::string& out) {
  std::string line;
  line.reserve(256);
  out.reserve(out.size() + records.size() * 260);
  bool first = true;
  for (const AddressRecord* r : records) {
    write_card(*r, table, first, v4, line, out);
    first = false;
  }
}
