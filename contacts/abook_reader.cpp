// abook's addressbook file: a [format] section, then one numbered section
// a contact ("[0]", "[1]"...) of key=value lines; '#' starts a comment.
#include <cstring>

#include "contacts/contact_reader.h"
#include "contacts/text_util.h"

namespace {

std::string_view next_line(ContactReader& r) {
  const char* start = r.at;
  const char* nl = static_cast<const char*>(std::memchr(start, '\n', r.end - start));
  const char* stop = nl == nullptr ? r.end : nl;
  r.at = nl == nullptr ? r.end : nl + 1;
  ++r.line;
  if (stop > start && stop[-1] == '\r') --stop;
  return std::string_view(start, stop - start);
}

bool numbered_section(std::string_view line) {
  if (line.size() < 3 || line.front() != '[' || line.back() != ']') return false;
  for (size_t i = 1; i + 1 < line.size(); ++i)
    if (line[i] < '0' || line[i] > '9') return false;
  return true;
}

void add_phone(Contact& c, std::string_view value, bool home, bool cell) {
  if (value.empty()) return;
  ContactPhone p;
  p.number = value;
  p.home = home;
  p.cell = cell;
  c.phones.push_back(p);
}

}  // namespace

ReadStep read_abook(ContactReader& r, Contact& c) {
  bool in_contact = false;
  ContactAddress a;
  bool has_address = false;
  std::string_view phone, mobile, work, fax;
  while (r.at < r.end) {
    // Look at a section's first line before taking it: it ends this contact.
    const char* line_start = r.at;
    int line_number = r.line;
    std::string_view line = trim_blanks(next_line(r));
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') {
        r.error = "a section name without its closing ']'";
        r.error_line = line_number;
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
      r.error = "a line that is neither a section, a comment nor key=value";
      r.error_line = line_number;
      return ReadStep::Malformed;
    }
    if (!in_contact) continue;  // [format] and other sections
    std::string_view key = trim_blanks(line.substr(0, eq));
    std::string_view value = trim_blanks(line.substr(eq + 1));
    if (value.empty()) continue;
    if (key == "name") {
      c.formatted = value;
    } else if (key == "address") {
      a.street = value;
      has_address = true;
    } else if (key == "address2") {
      a.extended = value;
      has_address = true;
    } else if (key == "city") {
      a.city = value;
      has_address = true;
    } else if (key == "state") {
      a.region = value;
      has_address = true;
    } else if (key == "zip") {
      a.postcode = value;
      has_address = true;
    } else if (key == "country") {
      a.country = value;
      has_address = true;
    } else if (key == "phone") {
      phone = value;
    } else if (key == "mobile") {
      mobile = value;
    } else if (key == "workphone") {
      work = value;
    } else if (key == "fax") {
      fax = value;
    } else if (key == "notes") {
      c.note = value;
    } else if (key == "anniversary") {
      c.birthday = value;
    } else if (key == "groups") {
      std::string_view rest = value, piece;
      while (next_piece(rest, ",", piece)) {
        piece = trim_blanks(piece);
        if (!piece.empty()) c.categories.push_back(piece);
      }
    } else if (key == "email") {
      c.lost |= kLostEmail;
    } else if (key == "nick") {
      c.lost |= kLostNickname;
    } else if (key == "url") {
      c.lost |= kLostWebsite;
    } else {
      c.lost |= kLostOther;
    }
  }
  if (!in_contact) return ReadStep::End;
  if (has_address) {
    a.home = true;
    c.addresses.push_back(a);
  }
  add_phone(c, phone, true, false);
  add_phone(c, mobile, false, true);
  add_phone(c, work, false, false);
  add_phone(c, fax, false, false);
  return ReadStep::Contact;
}
