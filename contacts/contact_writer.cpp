/*
 * Turns a list of address records into text that is appended to one string. write_contacts picks
 * the format; the CSV and abook layouts are written here, record by record, and vCards by
 * write_vcards. On the way into a CSV row a fixed-width field becomes UTF-8 in a scratch string,
 * then passes through append_csv_cell. Google CSV and abook can take entries that run parallel to
 * the records by index: one with from_card set gives names, address, e-mail and phones in place of
 * the record's fields, while birthday and categories still come from the record.
 */
#include "contacts/contact_writer.h"

#include <algorithm>

#include "contacts/birthday.h"
#include "contacts/map_record.h"
#include "contacts/text_util.h"
#include "platform/cp437.h"

namespace {

// `text` is the caller's scratch buffer, cleared first because append_field_utf8 adds to what is
// there. It must not be the same string as `out`, or the clear would wipe the output.
void field_cell(const char* field, size_t width, std::string& text, std::string& out) {
  text.clear();
  append_field_utf8(field, width, text);
  append_csv_cell(text, out);
}

// Bit k of the mask stands for names[k], so 0x81 with "Family" first and "Last" eighth gives both
// names with the separator between them. A set bit whose name is empty adds nothing, not even a
// separator, so a record with categories can still give an empty text.
void categories_text(const AddressRecord& r, const CategoryTable& table, const char* separator, std::string& text) {
  text.clear();
  bool any = false;
  for (int k = 0; k < kCategoryCount; ++k) {
    if ((r.categories & (1u << k)) == 0 || table.names[k][0] == 0) continue;
    if (any) text.append(separator);
    append_field_utf8(table.names[k], kCategoryNameLength, text);
    any = true;
  }
}

// Fields as cells, each followed by its comma.
void field_cells(std::initializer_list<RecordField> fields, std::string& text, std::string& out) {
  for (const RecordField& f : fields) {
    field_cell(f.bytes, f.width, text, out);
    out.push_back(',');
  }
}

// The names of the record's categories in one cell, and its comma.
void categories_cell(const AddressRecord& r, const CategoryTable& table, std::string& text, std::string& out) {
  categories_text(r, table, " ::: ", text);
  append_csv_cell(text, out);
  out.push_back(',');
}

// The header and each row have 20 cells, and the calls below must keep the header's order. With no
// records the header goes out alone, without the category names.
void write_quorbel_csv(const std::vector<const AddressRecord*>& records, const CategoryTable& table, std::string& out) {
  out.append(
      "Last Name,First Name,Middle Name,Address,City,State,Zip Code,Phone,Birthday,Notes,Categories,"
      "Category Numbers,Category 1,Category 2,Category 3,Category 4,Category 5,Category 6,Category 7,"
      "Category 8\r\n");
  std::string text;
  bool first = true;
  for (const AddressRecord* p : records) {
    const AddressRecord& r = *p;
    field_cells({field_of(r.last_name), field_of(r.first_name), field_of(r.middle_name), field_of(r.address),
                 field_of(r.city), field_of(r.state), field_of(r.zip_code), field_of(r.phone_number), field_of(r.birthday),
                 field_of(r.notes)},
                text, out);
    categories_cell(r, table, text, out);
    // The digits come from the mask alone, so a category without a name is still recorded: 0x81
    // gives "18". No comma follows, since the next loop writes one before each name.
    for (int k = 0; k < kCategoryCount; ++k)
      if (r.categories & (1u << k)) out.push_back(static_cast<char>('1' + k));
    for (int k = 0; k < kCategoryCount; ++k) {
      // Later rows get these commas too, which keeps them at the header's number of cells.
      out.push_back(',');
      if (first) field_cell(table.names[k], kCategoryNameLength, text, out);
    }
    out.append("\r\n");
    first = false;
  }
}

// Texts as cells, each followed by its comma.
void text_cells(std::initializer_list<const std::string*> texts, std::string& out) {
  for (const std::string* t : texts) {
    append_csv_cell(*t, out);
    out.push_back(',');
  }
}

// What a record's kept card adds to its Google row: the address's
// country, every e-mail address, the phones after the first (`more` pairs
// of cells), nickname, web site, the name's prefix and suffix, the
// organisation and the title.
void google_card_cells(const CardEntry* e, size_t more, std::string& out) {
  if (e == nullptr) {
    // Without a card the row still needs country, e-mail, two cells for each further phone and six
    // more: 2 * more + 8 cells, with one comma fewer between them. For more = 3 that is 13 commas.
    // A cell added below has to be counted here too.
    out.append(2 * more + 7, ',');
    return;
  }
  std::string emails;
  for (const std::string& address : e->emails) {
    if (!emails.empty()) emails.append(" ::: ");
    emails.append(address);
  }
  text_cells({&e->whole.country, &emails}, out);
  for (size_t k = 1; k <= more; ++k) {
    static const std::string none;
    // phones[0] is already in the Phone 1 cells, so the loop starts at 1. A card with fewer phones
    // gets empty pairs, which keep the later cells under their headings.
    bool has = k < e->phones.size();
    text_cells({has ? &e->phones[k].first : &none, has ? &e->phones[k].second : &none}, out);
  }
  text_cells({&e->nickname, &e->website, &e->prefix, &e->suffix, &e->organisation}, out);
  append_csv_cell(e->job_title, out);
}

// The phone columns are counted over all entries first, because the header goes out before the
// rows. Where a cell comes from the card or from the record, both branches must write the same
// number of commas.
void write_google_csv(const std::vector<const AddressRecord*>& records, const CategoryTable& table, std::string& out,
                      const std::vector<CardEntry>* entries) {
  // Phone 1 for each row, and as many more as the record with the most.
  size_t more = 3;
  // The test for an empty list keeps the unsigned subtraction from wrapping round to a huge
  // number. An entry with five phones raises `more` to 4, and the header then runs to Phone 5.
  if (entries != nullptr)
    for (const CardEntry& e : *entries) more = std::max(more, e.phones.size() > 0 ? e.phones.size() - 1 : 0);
  out.append(
      "First Name,Middle Name,Last Name,Birthday,Notes,Labels,Phone 1 - Label,Phone 1 - Value,"
      "Address 1 - Label,Address 1 - Street,Address 1 - City,Address 1 - Region,Address 1 - Postal Code,"
      "Custom Field 1 - Label,Custom Field 1 - Value,Address 1 - Country,E-mail 1 - Value");
  for (size_t k = 2; k <= more + 1; ++k)
    out.append(",Phone ").append(std::to_string(k)).append(" - Label,Phone ").append(std::to_string(k)).append(" - Value");
  out.append(",Nickname,Website 1 - Value,Name Prefix,Name Suffix,Organization Name,Organization Title\r\n");
  std::string text;
  for (size_t i = 0; i < records.size(); ++i) {
    const AddressRecord& r = *records[i];
    // `e` stays null when no entries were given, when the list is shorter than the records, or
    // when the entry was not made from a card; the record's own fields then fill the row.
    const CardEntry* e = entries != nullptr && i < entries->size() && (*entries)[i].from_card ? &(*entries)[i] : nullptr;
    if (e != nullptr)
      text_cells({&e->whole.first, &e->whole.middle, &e->whole.last}, out);
    else
      field_cells({field_of(r.first_name), field_of(r.middle_name), field_of(r.last_name)}, text, out);
    std::string_view birthday(r.birthday, field_length(r.birthday, sizeof r.birthday));
    bool date = birthday_is_date(birthday);
    if (date) out.append(birthday);
    out.push_back(',');
    if (e != nullptr)
      text_cells({&e->note}, out);
    else
      field_cells({field_of(r.notes)}, text, out);
    categories_cell(r, table, text, out);
    if (e != nullptr) {
      static const std::string none;
      bool has = !e->phones.empty();
      text_cells({has ? &e->phones[0].first : &none, has ? &e->phones[0].second : &none}, out);
    } else {
      if (r.phone_number[0] != 0) out.append("Home");
      out.push_back(',');
      field_cells({field_of(r.phone_number)}, text, out);
    }
    // The card's strings are joined just to see whether one of them has text; a contact without an
    // address gets an empty label.
    bool address = e != nullptr ? !(e->whole.street + e->whole.city + e->whole.region + e->whole.postcode +
                                    e->whole.country).empty()
                                : r.address[0] != 0 || r.city[0] != 0 || r.state[0] != 0 || r.zip_code[0] != 0;
    if (address) out.append("Home");
    out.push_back(',');
    if (e != nullptr)
      text_cells({&e->whole.street, &e->whole.city, &e->whole.region, &e->whole.postcode}, out);
    else
      field_cells({field_of(r.address), field_of(r.city), field_of(r.state), field_of(r.zip_code)}, text, out);
    // A birthday that is not a date still goes with the contact.
    if (!date && !birthday.empty()) {
      out.append("Birthday,");
      field_cell(r.birthday, sizeof r.birthday, text, out);
    } else {
      // The label's comma alone; the branch above has it inside "Birthday,". The comma after both
      // branches ends the value.
      out.push_back(',');
    }
    out.push_back(',');
    google_card_cells(e, more, out);
    out.append("\r\n");
  }
}

// abook takes no escapes: a value is the rest of its line.
void abook_line(const char* key, const char* field, size_t width, std::string& out) {
  if (field[0] == 0) return;
  out.append(key).push_back('=');
  append_field_utf8(field, width, out);
  out.push_back('\n');
}

// A text as the rest of an abook line: its line breaks as blanks.
void abook_text(const char* key, const std::string& text, std::string& out) {
  if (text.empty()) return;
  out.append(key).push_back('=');
  // A line break would end the value and turn the rest into a line of its own. Characters are
  // replaced one for one, so CR LF becomes two blanks.
  for (char c : text) out.push_back(c == '\n' || c == '\r' ? ' ' : c);
  out.push_back('\n');
}

// abook's own keys, which a column of the same name must not stand for.
bool abook_key(std::string_view key) {
  static const char* const keys[] = {"name", "email", "address", "address2", "city", "state", "zip", "country",
                                     "phone", "workphone", "fax", "mobile", "nick", "url", "notes", "anniversary",
                                     "groups"};
  for (const char* k : keys)
    if (key == k) return true;
  return false;
}

// A column the entry came with, when its name can be a key of abook's.
bool custom_key(std::string_view name) {
  // A kept column called "email" would otherwise add a second line under a key the entry writes
  // itself.
  if (name.empty() || abook_key(name)) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
  return true;
}

// A record with its kept card: the names and the address whole, every
// e-mail address and phone, and what else abook has keys for.
void write_abook_entry(const AddressRecord& r, const CardEntry& e, const CategoryTable& table, std::string& out) {
  // The card's full name is preferred. When it is empty, the parts are joined with one blank
  // between those present, so a missing middle name leaves no double blank.
  std::string name = e.name;
  if (name.empty())
    for (const std::string* part : {&e.whole.first, &e.whole.middle, &e.whole.last}) {
      if (part->empty()) continue;
      if (!name.empty()) name.push_back(' ');
      name.append(*part);
    }
  abook_text("name", name, out);
  std::string emails;
  for (const std::string& address : e.emails) {
    // The comma separates addresses on the email line, so an address that contains one would read
    // as two.
    if (address.find(',') != std::string::npos) continue;
    if (!emails.empty()) emails.push_back(',');
    emails.append(address);
  }
  abook_text("email", emails, out);
  // With a second address line the street is split over address and address2; otherwise
  // whole.street goes out and address2 is skipped as empty.
  abook_text("address", e.lines.second.empty() ? e.whole.street : e.lines.street, out);
  abook_text("address2", e.lines.second, out);
  abook_text("city", e.whole.city, out);
  abook_text("state", e.whole.region, out);
  abook_text("zip", e.whole.postcode, out);
  abook_text("country", e.whole.country, out);
  abook_text("phone", e.home_phone, out);
  abook_text("workphone", e.work_phone, out);
  abook_text("fax", e.fax, out);
  abook_text("mobile", e.mobile, out);
  abook_text("nick", e.nickname, out);
  abook_text("url", e.website, out);
  abook_text("notes", e.note, out);
  abook_line("anniversary", r.birthday, sizeof r.birthday, out);
  std::string text;
  categories_text(r, table, ",", text);
  abook_text("groups", text, out);
  for (const auto& column : e.columns)
    if (custom_key(column.first)) abook_text(column.first.c_str(), column.second, out);
}

void write_abook(const std::vector<const AddressRecord*>& records, const CategoryTable& table, std::string& out,
                 const std::vector<CardEntry>* entries) {
  out.append("# abook addressbook file\n\n[format]\nprogram=abook\nversion=0.6.1\n\n");
  std::string text;
  size_t n = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const AddressRecord& r = *records[i];
    if (entries != nullptr && i < entries->size() && (*entries)[i].from_card) {
      out.append("\n[").append(std::to_string(n++)).append("]\n");
      write_abook_entry(r, (*entries)[i], table, out);
      continue;
    }
    // The name key is written even when the three name fields are empty, unlike the keys below,
    // which are left out.
    out.append("\n[").append(std::to_string(n++)).append("]\nname=");
    bool any = false;
    for (const char* part : {r.first_name, r.middle_name, r.last_name}) {
      if (part[0] == 0) continue;
      if (any) out.push_back(' ');
      // The arrays have become plain pointers in this list, so sizeof cannot give their width. The
      // 20 has to follow a change to the name fields.
      append_field_utf8(part, 20, out);
      any = true;
    }
    out.push_back('\n');
    abook_line("address", r.address, sizeof r.address, out);
    abook_line("city", r.city, sizeof r.city, out);
    abook_line("state", r.state, sizeof r.state, out);
    abook_line("zip", r.zip_code, sizeof r.zip_code, out);
    abook_line("phone", r.phone_number, sizeof r.phone_number, out);
    abook_line("notes", r.notes, sizeof r.notes, out);
    abook_line("anniversary", r.birthday, sizeof r.birthday, out);
    categories_text(r, table, ",", text);
    if (!text.empty()) out.append("groups=").append(text).push_back('\n');
  }
  out.push_back('\n');
}

}  // namespace

// The apostrophe that needs_formula_guard asks for goes before the text and inside the quotes, so
// it is part of the cell's value. Quotes in the text are doubled: say "hi" becomes "say ""hi""".
// Commas between cells are left to the caller.
void append_csv_cell(const std::string& text, std::string& out) {
  bool guard = needs_formula_guard(text);
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    if (guard) out.push_back('\'');
    out.append(text);
    return;
  }
  out.push_back('"');
  if (guard) out.push_back('\'');
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void write_contacts(ExportFormat format, const std::vector<const AddressRecord*>& records, const CategoryTable& table,
                    std::string& out, const std::vector<CardEntry>* entries) {
  // The vCard and Quorbel CSV formats ignore `entries` and write the records as they stand.
  switch (format) {
    case ExportFormat::Vcard3: write_vcards(records, table, false, out); break;
    case ExportFormat::Vcard4: write_vcards(records, table, true, out); break;
    case ExportFormat::QuorbelCsv: write_quorbel_csv(records, table, out); break;
    case ExportFormat::GoogleCsv: write_google_csv(records, table, out, entries); break;
    case ExportFormat::Abook: write_abook(records, table, out, entries); break;
  }
}
