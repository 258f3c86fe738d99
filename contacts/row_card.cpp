#include "contacts/row_card.h"

#include "contacts/birthday.h"
#include "contacts/card.h"
#include "contacts/categories.h"
#include "contacts/contact_writer.h"
#include "contacts/map_record.h"
#include "contacts/text_util.h"
#include "platform/cp437.h"

namespace {

// A line of one property: its name and parameters, then its parts, each
// escaped as vCard text, `separator` between them.
void put(std::string& out, std::string_view head, std::initializer_list<std::string_view> parts,
         char separator = ';') {
  std::string line(head);
  line.push_back(':');
  bool first = true;
  for (std::string_view part : parts) {
    if (!first) line.push_back(separator);
    append_escaped_card_text(part, line);
    first = false;
  }
  append_folded_line(line, out);
}

std::string with_types(const char* name, std::string_view types) {
  std::string head(name);
  if (!types.empty()) head.append(";TYPE=").append(types);
  return head;
}

// A column's name as a parameter value: quoted, without the quotes and
// control bytes a quoted value cannot hold.
std::string column_head(std::string_view name) {
  std::string head = "X-QUORBEL-COLUMN;X-NAME=\"";
  for (char c : trim_blanks(name)) head.push_back(c == '"' ? '\'' : static_cast<unsigned char>(c) < 0x20 ? ' ' : c);
  head.push_back('"');
  return head;
}

}  // namespace

std::string card_of_row(const Contact& c, const std::vector<RowValue>& more, const AddressRecord& record) {
  std::string out = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
  // N as the record took its names: a row that gives only a whole name
  // (abook's name=, a display name) has it split as the import split it.
  MappedContact mapped;
  ContactNames names = contact_names(c, mapped);
  put(out, "N", {names.family, names.given, names.middle, c.prefix, c.suffix});
  std::string formatted(trim_blanks(c.formatted));
  if (formatted.empty()) {
    for (std::string_view part : {c.prefix, c.given, c.middle, c.family, c.suffix}) {
      part = trim_blanks(part);
      if (part.empty()) continue;
      if (!formatted.empty()) formatted.push_back(' ');
      formatted.append(part);
    }
  }
  put(out, "FN", {formatted});
  if (!trim_blanks(c.organisation).empty()) put(out, "ORG", {c.organisation});
  for (const ContactAddress& a : c.addresses) {
    std::string types = a.home ? "HOME" : "";
    if (a.preference > 0) types.append(types.empty() ? "PREF" : ",PREF");
    put(out, with_types("ADR", types), {a.po_box, a.extended, a.street, a.city, a.region, a.postcode, a.country});
  }
  for (const ContactPhone& p : c.phones) {
    std::string types(p.kind);
    if (p.home) types.append(types.empty() ? "HOME" : ",HOME");
    if (p.cell) types.append(types.empty() ? "CELL" : ",CELL");
    if (p.preference > 0) types.append(types.empty() ? "PREF" : ",PREF");
    put(out, with_types("TEL", types), {p.number});
  }
  for (const RowValue& v : more)
    if (!trim_blanks(v.value).empty())
      put(out, v.property ? with_types(v.property, v.types) : column_head(v.name), {v.value});
  // The birthday as the record took it: a date as vCard writes one
  // (5/17/1975 as 1975-05-17), other text as it is, and Outlook's "0/0/00"
  // for none not at all.
  std::string_view taken(record.birthday, field_length(record.birthday, sizeof record.birthday));
  if (!trim_blanks(c.birthday).empty() && !taken.empty())
    put(out, "BDAY", {birthday_is_date(taken) ? taken : c.birthday});
  if (!c.note.empty()) put(out, "NOTE", {c.note});
  // The user's categories; Google's and Android's own groups ("* myContacts")
  // are no one's.
  std::string line = "CATEGORIES:", pc;
  bool any = false;
  for (std::string_view name : c.categories) {
    if (!filed_category_name(name, pc, nullptr)) continue;
    if (any) line.push_back(',');
    append_escaped_card_text(name, line);
    any = true;
  }
  if (any) append_folded_line(line, out);
  out.append("END:VCARD\r\n");
  return out;
}
