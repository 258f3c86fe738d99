// vCard 3.0 and 4.0 out. Each content line is built in a buffer of its own
// (escaped, each byte as its glyph in UTF-8), then folded into the output.
#include <cstring>

#include "contacts/contact_writer.h"
#include "contacts/birthday.h"
#include "contacts/card.h"
#include "contacts/map_record.h"
#include "platform/cp437.h"

namespace {

constexpr size_t kFoldAt = 75;

// One content line. The longest (the eight category names, each byte
// escaped or three octets of UTF-8) is under 300 bytes; put_glyph writes
// four.
struct Line {
  char bytes[1024];
  size_t n = 0;
  void add(const char* text, size_t length) {
    std::memcpy(bytes + n, text, length);
    n += length;
  }
  template <size_t N>
  void add(const char (&text)[N]) {
    add(text, N - 1);
  }
  void add(char c) { bytes[n++] = c; }
};

// How each byte goes out in vCard text: as it is, escaped (backslash,
// comma, semicolon), or as its glyph in UTF-8.
enum ByteClass : unsigned char { kAsItIs, kEscaped, kGlyph };
struct ByteClasses {
  unsigned char of[256];
  constexpr ByteClasses() : of() {
    for (int b = 0; b < 256; ++b) of[b] = b >= 0x20 && b < 0x7F ? kAsItIs : kGlyph;
    of[static_cast<unsigned char>('\\')] = of[static_cast<unsigned char>(',')] = of[static_cast<unsigned char>(';')] =
        kEscaped;
  }
};
constexpr ByteClasses kClasses;

// A field's text, escaped as vCard text.
void add_text(Line& line, const char* field, size_t width) {
  char* out = line.bytes + line.n;
  for (size_t i = 0; i < width && field[i] != 0; ++i) {
    unsigned char b = static_cast<unsigned char>(field[i]);
    switch (kClasses.of[b]) {
      case kAsItIs: *out++ = static_cast<char>(b); break;
      case kEscaped:
        *out++ = '\\';
        *out++ = static_cast<char>(b);
        break;
      default: out += put_glyph(b, out); break;
    }
  }
  line.n = out - line.bytes;
}

// Folds a line at 75 octets, never inside a UTF-8 character; each
// continuation begins with one blank, which counts.
void fold_into(const char* bytes, size_t n, std::string& out) {
  size_t at = 0, room = kFoldAt;
  while (n - at > room) {
    size_t cut = at + room;
    while (cut > at && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    out.append(bytes + at, cut - at);
    out.append("\r\n ", 3);
    at = cut;
    room = kFoldAt - 1;
  }
  out.append(bytes + at, n - at);
  out.append("\r\n", 2);
}

void put_line(Line& line, std::string& out) {
  if (line.n > kFoldAt) {
    fold_into(line.bytes, line.n, out);
    return;
  }
  line.add("\r\n");
  out.append(line.bytes, line.n);
}

// Fields as text, one `separator` between each two.
void add_texts(Line& line, std::initializer_list<RecordField> fields, char separator) {
  bool any = false;
  for (const RecordField& f : fields) {
    if (any) line.add(separator);
    add_text(line, f.bytes, f.width);
    any = true;
  }
}

bool field_empty(const char* field) { return field[0] == 0; }

void write_card(const AddressRecord& r, const CategoryTable& table, bool first, bool v4, std::string_view uid,
                std::string& out) {
  Line line;
  out.append(v4 ? "BEGIN:VCARD\r\nVERSION:4.0\r\n" : "BEGIN:VCARD\r\nVERSION:3.0\r\n");
  line.add("N:");
  add_texts(line, {field_of(r.last_name), field_of(r.first_name), field_of(r.middle_name)}, ';');
  line.add(";;");
  put_line(line, out);
  // "First Middle Last", the way address books show a name.
  line.n = 0;
  line.add("FN:");
  bool any = false;
  for (const char* part : {r.first_name, r.middle_name, r.last_name}) {
    if (field_empty(part)) continue;
    if (any) line.add(' ');
    add_text(line, part, 20);
    any = true;
  }
  put_line(line, out);
  if (!field_empty(r.address) || !field_empty(r.city) || !field_empty(r.state) || !field_empty(r.zip_code)) {
    line.n = 0;
    if (v4)
      line.add("ADR;TYPE=home:;;");
    else
      line.add("ADR;TYPE=HOME:;;");
    add_texts(line, {field_of(r.address), field_of(r.city), field_of(r.state), field_of(r.zip_code)}, ';');
    line.add(';');
    put_line(line, out);
  }
  if (!field_empty(r.phone_number)) {
    line.n = 0;
    if (v4)
      line.add("TEL;VALUE=text;TYPE=home,voice:");
    else
      line.add("TEL;TYPE=HOME,VOICE:");
    add_text(line, r.phone_number, sizeof r.phone_number);
    put_line(line, out);
  }
  if (!field_empty(r.birthday)) {
    std::string_view birthday(r.birthday, field_length(r.birthday, sizeof r.birthday));
    line.n = 0;
    if (birthday_is_date(birthday)) {
      line.add("BDAY:");
      if (!v4) {
        line.add(birthday.data(), birthday.size());
      } else if (birthday[0] == '-') {
        line.add("--");
        line.add(birthday.data() + 2, 2);
        line.add(birthday.data() + 5, 2);
      } else {
        line.add(birthday.data(), 4);
        line.add(birthday.data() + 5, 2);
        line.add(birthday.data() + 8, 2);
      }
    } else {
      // Typed in the list's own order (3/15/1960): a date for other programs too.
      std::string date = us_order_date(std::string(birthday));
      if (!date.empty()) {
        line.add("BDAY:");
        line.add(date.data(), date.size());
        put_line(line, out);
        line.n = 0;
      }
      line.add("X-QUORBEL-BIRTHDAY:");
      add_text(line, r.birthday, sizeof r.birthday);
    }
    put_line(line, out);
  }
  if (!field_empty(r.notes)) {
    line.n = 0;
    line.add("NOTE:");
    add_text(line, r.notes, sizeof r.notes);
    put_line(line, out);
  }
  if (r.categories != 0) {
    line.n = 0;
    line.add("CATEGORIES:");
    bool named = false;
    for (int k = 0; k < kCategoryCount; ++k) {
      if ((r.categories & (1u << k)) == 0 || table.names[k][0] == 0) continue;
      if (named) line.add(',');
      add_text(line, table.names[k], kCategoryNameLength);
      named = true;
    }
    if (named) put_line(line, out);
    line.n = 0;
    line.add("X-QUORBEL-CATEGORIES:");
    for (int k = 0; k < kCategoryCount; ++k)
      if (r.categories & (1u << k)) line.add(static_cast<char>('1' + k));
    put_line(line, out);
  }
  if (first) {
    line.n = 0;
    line.add("X-QUORBEL-CATEGORY-NAMES:");
    for (int k = 0; k < kCategoryCount; ++k) {
      if (k > 0) line.add(';');
      add_text(line, table.names[k], kCategoryNameLength);
    }
    put_line(line, out);
  }
  if (!uid.empty()) {
    line.n = 0;
    line.add("UID:");
    std::string escaped = escape_card_text(uid);
    line.add(escaped.data(), escaped.size());
    put_line(line, out);
  }
  out.append("END:VCARD\r\n");
}

}  // namespace

void append_vcard_text(const char* field, size_t width, std::string& out) {
  Line line;
  add_text(line, field, width);
  out.append(line.bytes, line.n);
}

void append_folded_line(std::string_view line, std::string& out) { fold_into(line.data(), line.size(), out); }

void append_property_line(std::string_view name_colon, std::string_view text, std::string& out) {
  // Most lines are short and need no escapes: straight into `out`.
  const size_t start = out.size();
  out.append(name_colon);
  append_escaped_card_text(text, out);
  if (out.size() - start <= kFoldAt) {
    out.append("\r\n", 2);
    return;
  }
  std::string line = out.substr(start);
  out.resize(start);
  fold_into(line.data(), line.size(), out);
}

void write_vcard(const AddressRecord& record, const CategoryTable& table, bool first, bool v4, std::string_view uid,
                 std::string& out) {
  write_card(record, table, first, v4, uid, out);
}

void write_vcards(const std::vector<const AddressRecord*>& records, const CategoryTable& table, bool v4,
                  std::string& out) {
  out.reserve(out.size() + records.size() * 300);
  bool first = true;
  for (const AddressRecord* r : records) {
    write_card(*r, table, first, v4, std::string_view(), out);
    first = false;
  }
}
