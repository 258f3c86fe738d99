#include "contacts/map_record.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "contacts/birthday.h"
#include "contacts/person_name.h"
#include "contacts/region.h"
#include "contacts/text_util.h"
#include "contacts/transliterate.h"
#include "platform/cp437.h"
#include "platform/text.h"
#include "store/record_text.h"

namespace {

void note_shortened(MappedContact& m, const char* field_name) {
  ++m.shortened;
  if (!m.shortened_fields.empty()) m.shortened_fields.append(", ");
  m.shortened_fields.append(field_name);
}

// Converts to code page 437 into a field of `width` that holds zeros; counts
// what was replaced or cut. Gives the converted length before cutting; when
// that is more than the width, `scratch` holds the whole converted text.
size_t put_converted(char* field, size_t width, std::string_view utf8, const char* field_name, MappedContact& m,
                     std::string& scratch) {
  size_t n = utf8.size();
  if (printable_ascii(utf8)) {
    std::memcpy(field, utf8.data(), n < width ? n : width);
    if (n > width) scratch.assign(utf8.data(), n);
  } else {
    scratch.clear();
    m.replaced += transliterate_to_pc(utf8, scratch, &m.replaced_text);
    n = scratch.size();
    if (n > 0) std::memcpy(field, scratch.data(), n < width ? n : width);
  }
  if (n > width && field_name != nullptr) note_shortened(m, field_name);
  return n;
}

// The same, inline for what most fields are: empty, or plain ASCII that fits.
inline size_t put_field(char* field, size_t width, std::string_view utf8, const char* field_name, MappedContact& m,
                        std::string& scratch) {
  size_t n = utf8.size();
  if (n == 0) return 0;  // the field is zeros already
  if (n <= width && printable_ascii(utf8)) {
    std::memcpy(field, utf8.data(), n);
    return n;
  }
  return put_converted(field, width, utf8, field_name, m, scratch);
}

bool blank_text(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// Picks the index of the preferred entry, else the first that `second`
// accepts, else the first that `third` accepts, else 0.
template <typename T, typename A, typename B>
size_t choose(const std::vector<T>& items, A second, B third) {
  size_t best = items.size();
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].preference > 0 && (best == items.size() || items[i].preference < items[best].preference)) best = i;
  if (best != items.size()) return best;
  for (size_t i = 0; i < items.size(); ++i)
    if (second(items[i])) return i;
  for (size_t i = 0; i < items.size(); ++i)
    if (third(items[i])) return i;
  return 0;
}

// The phone number made to fit: blanks go first, then punctuation; digits,
// letters and a leading + stay. Gives true when it fits without a cut.
bool squeeze_phone(std::string& pc, size_t width) {
  if (pc.size() <= width) return true;
  // In place: what is kept never overtakes what is read.
  size_t n = 0;
  for (char c : pc)
    if (c != ' ' && c != '\t' && static_cast<unsigned char>(c) != 0xFF) pc[n++] = c;
  pc.resize(n);
  if (n > width) {
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
      char c = pc[i];
      bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '#' || c == '*' ||
                  (c == '+' && kept == 0);
      if (keep) pc[kept++] = c;
    }
    pc.resize(kept);
  }
  return pc.size() <= width;
}

// The text without its blanks into a field of `width` that holds zeros,
// when it fits so; false, with the field zeros again, when it does not.
bool put_without_blanks(char* field, size_t width, std::string_view text) {
  size_t n = 0;
  for (char c : text) {
    if (c == ' ' || c == '\t') continue;
    if (n == width) {
      std::memset(field, 0, width);
      return false;
    }
    field[n++] = c;
  }
  return true;
}

// The letters a to z in capitals, every other byte as it is.
inline unsigned char upper_pc(unsigned char c) { return static_cast<unsigned char>(ascii_upper(static_cast<char>(c))); }

// A name's or an address's part as its field takes it. Blanks around it
// are the layout of the program that wrote it (a folded line, "; 94043;"),
// and go. Quorbel's own files hold the record's fields byte for byte, so
// there they stay, unless the part is longer than its field with them and
// would lose its end for them.
std::string_view fitted_with_blanks(const Contact& c, std::string_view text, size_t width, std::string& scratch) {
  std::string_view trimmed = trim_blanks(text);
  if (!c.quorbel_own) return trimmed;
  size_t n = text.size();
  if (!printable_ascii(text)) {
    scratch.clear();
    transliterate_to_pc(text, scratch);
    n = scratch.size();
  }
  return n <= width ? text : trimmed;
}

// Inline for what most parts are: without blanks around them.
inline bool is_blank(char ch) { return ch == ' ' || ch == '\t'; }
inline std::string_view fitted(const Contact& c, std::string_view text, size_t width, std::string& scratch) {
  if (text.empty() || (!is_blank(text.front()) && !is_blank(text.back()))) return text;
  return fitted_with_blanks(c, text, width, scratch);
}

// The same for each part of an address.
ContactAddress fitted_address(const Contact& c, const ContactAddress& a, const AddressRecord& r, std::string& scratch) {
  ContactAddress out = a;
  out.street = fitted(c, a.street, sizeof r.address, scratch);
  out.extended = fitted(c, a.extended, sizeof r.address, scratch);
  out.po_box = fitted(c, a.po_box, sizeof r.address, scratch);
  out.city = fitted(c, a.city, sizeof r.city, scratch);
  out.region = fitted(c, a.region, sizeof r.state, scratch);
  out.postcode = fitted(c, a.postcode, sizeof r.zip_code, scratch);
  return out;
}


// A birthday as the list keeps it; one that is a date already (as most are)
// without making it anew.
void put_birthday(AddressRecord& record, std::string_view text, MappedContact& m, std::string& scratch) {
  std::string_view trimmed = trim_blanks(text);
  if (birthday_is_date(trimmed))
    put_field(record.birthday, sizeof record.birthday, trimmed, "birthday", m, scratch);
  else
    put_field(record.birthday, sizeof record.birthday, normalise_birthday(text), "birthday", m, scratch);
}

}  // namespace

std::string_view compose_street(const ContactAddress& a, std::string& street) {
  street.clear();
  for (char ch : a.street) {
    if (ch == '\r') continue;
    if (ch == '\n') {
      if (!street.empty()) street.append(", ");
      continue;
    }
    street.push_back(ch);
  }
  if (!a.extended.empty()) {
    if (!street.empty()) street.append(", ");
    street.append(a.extended);
  }
  if (!a.po_box.empty()) {
    if (!street.empty()) street.append(", ");
    if (all_digits(trim_blanks(a.po_box))) street.append("PO Box ");
    street.append(a.po_box);
  }
  return street;
}

size_t chosen_address(const std::vector<ContactAddress>& addresses) {
  return choose(
      addresses, [](const ContactAddress& a) { return a.home; }, [](const ContactAddress&) { return false; });
}

size_t chosen_phone(const std::vector<ContactPhone>& phones) {
  return choose(
      phones, [](const ContactPhone& p) { return p.home; }, [](const ContactPhone& p) { return p.cell; });
}

void clear_mapped(MappedContact& m) {
  m.has_name = false;
  m.shortened = 0;
  m.shortened_fields.clear();
  m.postcode.clear();
  m.replaced = 0;
  m.replaced_text.clear();
  m.lost = 0;
  m.no_slot.clear();
  m.no_slot_count = 0;
  m.whole_slots = 0;
  m.cut_categories.clear();
}

ContactNames contact_names(const Contact& c, MappedContact& m) {
  ContactNames names{c.family, c.given, c.middle};
  if (blank_text(c.family) && blank_text(c.given) && blank_text(c.middle) && !blank_text(c.formatted)) {
    if (c.company || (!c.organisation.empty() && trim_blanks(c.formatted) == trim_blanks(c.organisation))) {
      m.split_family.assign(trim_blanks(c.formatted));
      m.split_given.clear();
      m.split_middle.clear();
    } else {
      split_formatted_name(c.formatted, m.split_family, m.split_given, m.split_middle);
    }
    names = {m.split_family, m.split_given, m.split_middle};
  }
  return names;
}

void map_contact(const Contact& c, AddressRecord& record, MappedContact& m) {
  clear_mapped(m);
  std::memset(&record, 0, sizeof record);
  std::string &scratch = m.scratch, &street = m.street, &pc = m.phone;
  m.lost = c.lost;

  // Names.
  ContactNames names = contact_names(c, m);
  std::string_view family = names.family, given = names.given, middle = names.middle;
  if (!blank_text(c.prefix) || !blank_text(c.suffix)) m.lost |= kLostNameAffix;
  family = fitted(c, family, sizeof record.last_name, scratch);
  given = fitted(c, given, sizeof record.first_name, scratch);
  middle = fitted(c, middle, sizeof record.middle_name, scratch);
  put_field(record.last_name, sizeof record.last_name, family, "last name", m, scratch);
  put_field(record.first_name, sizeof record.first_name, given, "first name", m, scratch);
  put_field(record.middle_name, sizeof record.middle_name, middle, "middle name", m, scratch);
  m.has_name = record.last_name[0] != 0 || record.first_name[0] != 0 || record.middle_name[0] != 0;
  if (!m.has_name) return;

  // The postal address.
  if (!c.addresses.empty()) {
    size_t k = chosen_address(c.addresses);
    const ContactAddress a = fitted_address(c, c.addresses[k], record, scratch);
    std::string_view street_text = a.street;
    if (!a.extended.empty() || !a.po_box.empty() ||
        (!a.street.empty() && std::memchr(a.street.data(), '\n', a.street.size()) != nullptr)) {
      street_text = fitted(c, compose_street(a, street), sizeof record.address, scratch);
    }
    put_field(record.address, sizeof record.address, street_text, "address", m, scratch);
    put_field(record.city, sizeof record.city, a.city, "city", m, scratch);
    size_t state_length = put_field(record.state, sizeof record.state, a.region, nullptr, m, scratch);
    if (state_length > sizeof record.state) {
      const char* code = region_code(a.region);
      std::string compact;
      for (char ch : scratch)
        if (ch != '.' && ch != ' ') compact.push_back(ch);
      if (code == nullptr && compact.size() == 2) {
        for (char& ch : compact) ch = static_cast<char>(upper_pc(static_cast<unsigned char>(ch)));
        code = compact.c_str();
      }
      if (code != nullptr) {
        std::memcpy(record.state, code, 2);
      } else {
        ++m.shortened;
        if (!m.shortened_fields.empty()) m.shortened_fields.append(", ");
        m.shortened_fields.append("state");
      }
    }
    size_t zip_length = put_field(record.zip_code, sizeof record.zip_code, a.postcode, nullptr, m, scratch);
    if (zip_length > sizeof record.zip_code) m.postcode.assign(trim_blanks(a.postcode));
    if (!trim_blanks(a.country).empty()) m.lost |= kLostCountry;
    if (c.addresses.size() > 1) m.lost |= kLostSecondAddress;
  }

  // The telephone number.
  if (!c.phones.empty()) {
    size_t k = chosen_phone(c.phones);
    std::string_view number = c.phones[k].number;
    bool ascii = printable_ascii(number);
    // Plain ASCII is its own PC text: as it is when it fits, else mostly
    // fitting once its blanks are out, straight into the field.
    bool fits = ascii && number.size() <= sizeof record.phone_number;
    if (fits)
      std::memcpy(record.phone_number, number.data(), number.size());
    else if (ascii)
      fits = put_without_blanks(record.phone_number, sizeof record.phone_number, number);
    if (fits) {
      if (c.phones.size() > 1) m.lost |= kLostSecondPhone;
      goto birthday;
    }
    if (ascii) {
      pc.assign(number);
    } else {
      pc.clear();
      m.replaced += transliterate_to_pc(number, pc, &m.replaced_text);
    }
    bool whole = squeeze_phone(pc, sizeof record.phone_number);
    std::memcpy(record.phone_number, pc.data(), whole ? pc.size() : sizeof record.phone_number);
    if (!whole) {
      ++m.shortened;
      if (!m.shortened_fields.empty()) m.shortened_fields.append(", ");
      m.shortened_fields.append("phone ").append(c.phones[k].number.data(), c.phones[k].number.size());
    }
    if (c.phones.size() > 1) m.lost |= kLostSecondPhone;
  }

birthday:
  // Birthday and note.
  if (c.has_exact_birthday)
    put_field(record.birthday, sizeof record.birthday, c.exact_birthday, "birthday", m, scratch);
  else if (!c.birthday.empty())
    put_birthday(record, c.birthday, m, scratch);
  put_field(record.notes, sizeof record.notes, c.note, "notes", m, scratch);
}

std::string record_name_line(const AddressRecord& r) {
  return utf8_text(name_line(r, NameRule::Printed, TrailingBlanks::Trimmed));
}

std::string duplicate_key(const AddressRecord& r) {
  char key[20 + 20 + 40 + 3];
  size_t n = 0;
  auto add = [&key, &n](const char* field, size_t width) {
    size_t length = field_length(field, width);
    bool blank = true;  // at the start, and after a blank: runs of blanks count as one
    for (size_t i = 0; i < length; ++i) {
      unsigned char c = static_cast<unsigned char>(field[i]);
      if (c == ' ' || c == '\t' || c == 0xFF) {
        if (!blank) key[n++] = ' ';
        blank = true;
        continue;
      }
      key[n++] = static_cast<char>(upper_pc(c));
      blank = false;
    }
    if (n > 0 && key[n - 1] == ' ') --n;
    key[n++] = '\0';
  };
  add(r.last_name, sizeof r.last_name);
  add(r.first_name, sizeof r.first_name);
  add(r.address, sizeof r.address);
  return std::string(key, n);
}
