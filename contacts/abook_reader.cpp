// abook's addressbook file: a [format] section, then one numbered section
// a contact ("[0]", "[1]"...) of key=value lines; '#' starts a comment.
#include "contacts/abook_reader.h"

#include "contacts/text_util.h"

namespace {

bool numbered_section(std::string_view line) {
  if (line.size() < 3 || line.front() != '[' || line.back() != ']') return false;
  for (size_t i = 1; i + 1 < line.size(); ++i)
    if (line[i] < '0' || line[i] > '9') return false;
  return true;
}

// The keys of the address, and the part of it each fills.
struct AddressKey {
  const char* key;
  std::string_view ContactAddress::*part;
};
constexpr AddressKey kAddressKeys[] = {
    {"address", &ContactAddress::street}, {"address2", &ContactAddress::extended}, {"city", &ContactAddress::city},
    {"state", &ContactAddress::region},   {"zip", &ContactAddress::postcode},      {"country", &ContactAddress::country},
};

// The phones, in the order they are added: home, mobile, work, fax.
struct PhoneKey {
  const char* key;
  bool home;
  bool cell;
  const char* kind;  // for the card
};
constexpr PhoneKey kPhoneKeys[] = {
    {"phone", true, false, ""}, {"mobile", false, true, ""}, {"workphone", false, false, "WORK"}, {"fax", false, false, "FAX"}};
constexpr size_t kPhones = sizeof kPhoneKeys / sizeof kPhoneKeys[0];

// Keys the record has no place for, and their card's property; any other
// key is kLostOther, kept in the card under its own name.
struct LostKey {
  const char* key;
  uint16_t lost;
  const char* property;
};
constexpr LostKey kLostKeys[] = {
    {"email", kLostEmail, "EMAIL"}, {"nick", kLostNickname, "NICKNAME"}, {"url", kLostWebsite, "URL"}};

// Fills the contact from one key=value line of its section.
void take_value(Contact& c, std::string_view key, std::string_view value, ContactAddress& a, bool& has_address,
                std::string_view (&phones)[kPhones], std::vector<RowValue>& more) {
  if (key == "name") {
    c.formatted = value;
    return;
  }
  for (const AddressKey& k : kAddressKeys) {
    if (key != k.key) continue;
    a.*k.part = value;
    has_address = true;
    return;
  }
  for (size_t i = 0; i < kPhones; ++i) {
    if (key != kPhoneKeys[i].key) continue;
    phones[i] = value;
    return;
  }
  if (key == "notes") {
    c.note = value;
  } else if (key == "anniversary") {
    c.birthday = value;
  } else if (key == "groups") {
    std::string_view rest = value, piece;
    while (next_piece(rest, ",", piece)) {
      piece = trim_blanks(piece);
      if (!piece.empty()) c.categories.push_back(piece);
    }
  } else {
    const LostKey* known = nullptr;
    for (const LostKey& k : kLostKeys)
      if (key == k.key) known = &k;
    c.lost |= known ? known->lost : static_cast<uint16_t>(kLostOther);
    if (known && known->lost == kLostEmail) {
      // abook keeps a contact's addresses in one value, a comma between each two.
      std::string_view rest = value, piece;
      while (next_piece(rest, ",", piece))
        if (!trim_blanks(piece).empty()) more.push_back({"EMAIL", "", "", trim_blanks(piece)});
    } else {
      more.push_back({known ? known->property : nullptr, "", key, value});
    }
  }
}

}  // namespace

ReadStep read_abook(ContactReader& r, Contact& c) {
  bool in_contact = false;
  ContactAddress a;
  bool has_address = false;
  std::string_view phones[kPhones];
  std::vector<RowValue>& more = r.row_values;
  more.clear();
  while (r.at < r.end) {
    // Look at a section's first line before taking it: it ends this contact.
    const char* line_start = r.at;
    int line_number = r.line;
    std::string_view line = trim_blanks(take_line(r));
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') {
        read_failed(r, line_number, "a section name without its closing ']'");
        return ReadStep::Malformed;
      }
      if (in_contact) {
        r.at = line_start;
        r.line = line_number;
        break;
      }
      if (numbered_section(line)) {
        in_contact = true;
        c.line = line_number;
      }
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      read_failed(r, line_number, "a line that is neither a section, a comment nor key=value");
      return ReadStep::Malformed;
    }
    if (!in_contact) continue;  // [format] and other sections
    std::string_view key = trim_blanks(line.substr(0, eq));
    std::string_view value = trim_blanks(line.substr(eq + 1));
    if (!value.empty()) take_value(c, key, value, a, has_address, phones, more);
  }
  if (!in_contact) return ReadStep::End;
  if (has_address) {
    a.home = true;
    c.addresses.push_back(a);
  }
  for (size_t i = 0; i < kPhones; ++i) {
    if (phones[i].empty()) continue;
    ContactPhone p;
    p.number = phones[i];
    p.home = kPhoneKeys[i].home;
    p.cell = kPhoneKeys[i].cell;
    p.kind = kPhoneKeys[i].kind;
    c.phones.push_back(p);
  }
  return ReadStep::Contact;
}
