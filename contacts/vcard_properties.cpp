#include "contacts/vcard_properties.h"

#include <cstring>
#include <iterator>

#include "contacts/charset.h"
#include "contacts/text_util.h"
#include "contacts/vcard_values.h"
#include "store/record.h"

namespace {

// Several additional names are separated by commas: joined by blanks.
std::string_view middle_names(Contact& c, std::string_view raw, bool stable) {
  if (raw.empty() || std::memchr(raw.data(), ',', raw.size()) == nullptr) return text_of(c, raw, stable);
  std::string& joined = owned_text(c);
  while (raw.data() != nullptr && !raw.empty()) {
    std::string_view one = next_component(raw, ',').raw;
    if (!joined.empty() && !one.empty()) joined.push_back(' ');
    append_unescaped(one, joined);
  }
  return joined;
}

// N: family; given; additional; prefixes; suffixes. The first N counts.
void take_name(ContactReader&, const VcardValue& v, Contact& c) {
  if (!c.family.empty() || !c.given.empty() || !c.middle.empty()) return;
  std::string_view rest = v.text;
  c.family = text_of(c, next_component(rest, ';'), v.stable);
  c.given = text_of(c, next_component(rest, ';'), v.stable);
  c.middle = middle_names(c, next_component(rest, ';').raw, v.stable);
  c.prefix = text_of(c, next_component(rest, ';'), v.stable);
  c.suffix = text_of(c, next_component(rest, ';'), v.stable);
}

void take_formatted_name(ContactReader&, const VcardValue& v, Contact& c) {
  if (c.formatted.empty()) c.formatted = text_of(c, v.text, v.stable);
}

// ADR: post office box; extended address; street; city; region; postal
// code; country. An empty one is no address.
void take_address(ContactReader&, const VcardValue& v, Contact& c) {
  std::string_view rest = v.text;
  ContactAddress a;
  a.po_box = text_of(c, next_component(rest, ';'), v.stable);
  a.extended = text_of(c, next_component(rest, ';'), v.stable);
  a.street = text_of(c, next_component(rest, ';'), v.stable);
  a.city = text_of(c, next_component(rest, ';'), v.stable);
  a.region = text_of(c, next_component(rest, ';'), v.stable);
  a.postcode = text_of(c, next_component(rest, ';'), v.stable);
  a.country = text_of(c, next_component(rest, ';'), v.stable);
  if (a.po_box.empty() && a.extended.empty() && a.street.empty() && a.city.empty() && a.region.empty() &&
      a.postcode.empty() && a.country.empty())
    return;
  a.preference = v.params.preference;
  a.home = v.params.home;
  c.addresses.push_back(a);
}

// The first LABEL of a card, for when it has no ADR: kept by the reader
// until the card ends.
void take_label(ContactReader& r, const VcardValue& v, Contact&) {
  if (r.has_label || trim_blanks(v.text).empty()) return;
  r.has_label = true;
  r.label.clear();
  append_unescaped(v.text, r.label);
}

void take_phone(ContactReader&, const VcardValue& v, Contact& c) {
  std::string_view number = v.text;
  if (starts_nocase(number, "TEL:")) {
    // 4.0's tel: URI; its parameters (";ext=102") stay in the kept card.
    number.remove_prefix(4);
    number = number.substr(0, number.find(';'));
  }
  ContactPhone p;
  p.number = text_of(c, number, v.stable);
  if (p.number.empty()) return;
  p.preference = v.params.preference;
  p.home = v.params.home;
  p.cell = v.params.cell;
  c.phones.push_back(p);
}

void take_birthday(ContactReader&, const VcardValue& v, Contact& c) {
  std::string_view b = text_of(c, v.text, v.stable);
  // Apple marks a birthday without a year with a stand-in year.
  size_t n = v.params.omit_year.size();
  if (n > 0 && b.size() > n && b.compare(0, n, v.params.omit_year) == 0 && b[n] == '-') {
    std::string& year_less = owned_text(c);
    year_less.assign("-").append(b.substr(n));
    b = year_less;
  }
  c.birthday = b;
}

// Several notes are joined by a blank.
void take_note(ContactReader&, const VcardValue& v, Contact& c) {
  if (c.note.empty()) {
    c.note = text_of(c, v.text, v.stable);
    return;
  }
  std::string& both = owned_text(c);
  both.assign(c.note).push_back(' ');
  append_unescaped(v.text, both);
  c.note = both;
}

void take_categories(ContactReader&, const VcardValue& v, Contact& c) {
  std::string_view rest = v.text;
  while (rest.data() != nullptr) {
    std::string_view one = trim_blanks(text_of(c, next_component(rest, ','), v.stable));
    if (!one.empty()) c.categories.push_back(one);
  }
}

// ORG: its name may stand for the contact's (a company), but the record has
// no place for it of its own.
void take_organisation(ContactReader&, const VcardValue& v, Contact& c) {
  if (trim_blanks(v.text).empty()) return;
  c.lost |= kLostOrganisation;
  std::string_view rest = v.text;
  c.organisation = text_of(c, next_component(rest, ';'), v.stable);
}

// Apple's mark of a card that is a company's.
void take_show_as(ContactReader&, const VcardValue& v, Contact& c) {
  if (equals_ascii_nocase(trim_blanks(v.text), "COMPANY")) c.company = true;
}

// Quorbel's own: the record's birthday byte for byte, its category numbers,
// and the whole table of eight names.
void take_exact_birthday(ContactReader&, const VcardValue& v, Contact& c) {
  c.has_exact_birthday = true;
  c.exact_birthday = text_of(c, v.text, v.stable);
}

void take_category_numbers(ContactReader&, const VcardValue& v, Contact& c) {
  c.has_category_numbers = true;
  c.category_numbers |= category_mask_from_digits(v.text);
}

void take_category_names(ContactReader&, const VcardValue& v, Contact& c) {
  c.has_category_names = true;
  std::string_view rest = v.text;
  for (std::string_view& n : c.category_names) n = text_of(c, next_component(rest, ';'), v.stable);
}

// The card's identity, for the list's own (the record keeps it).
void take_uid(ContactReader&, const VcardValue& v, Contact& c) {
  if (!c.uid.empty()) return;
  std::string& uid = owned_text(c);
  append_unescaped(trim_blanks(v.text), uid);
  c.uid = trim_blanks(uid);
}

constexpr VcardProperty value(const char* name, VcardHandler handler) {
  return {name, VcardRole::Value, handler, 0};
}
constexpr VcardProperty presence(const char* name, uint16_t lost) { return {name, VcardRole::Presence, nullptr, lost}; }

// Sorted by name, byte by byte.
constexpr VcardProperty kProperties[] = {
    value("ADR", take_address),
    presence("ANNIVERSARY", kLostOther),
    value("BDAY", take_birthday),
    {"BEGIN", VcardRole::Begin, nullptr, 0},
    value("CATEGORIES", take_categories),
    presence("EMAIL", kLostEmail),
    {"END", VcardRole::End, nullptr, 0},
    value("FN", take_formatted_name),
    presence("IMPP", kLostOther),
    value("LABEL", take_label),
    presence("LOGO", kLostPhoto),
    value("N", take_name),
    presence("NICKNAME", kLostNickname),
    value("NOTE", take_note),
    value("ORG", take_organisation),
    presence("PHOTO", kLostPhoto),
    presence("RELATED", kLostOther),
    presence("ROLE", kLostTitle),
    value("TEL", take_phone),
    presence("TITLE", kLostTitle),
    value("UID", take_uid),
    presence("URL", kLostWebsite),
    {"VERSION", VcardRole::Version, nullptr, 0},
    presence("X-ABRELATEDNAMES", kLostOther),
    value("X-ABSHOWAS", take_show_as),
    presence("X-AIM", kLostOther),
    presence("X-ANNIVERSARY", kLostOther),
    presence("X-GOOGLE-TALK", kLostOther),
    presence("X-ICQ", kLostOther),
    presence("X-JABBER", kLostOther),
    presence("X-MSN", kLostOther),
    value("X-QUORBEL-BIRTHDAY", take_exact_birthday),
    value("X-QUORBEL-CATEGORIES", take_category_numbers),
    value("X-QUORBEL-CATEGORY-NAMES", take_category_names),
    presence("X-SKYPE", kLostOther),
    presence("X-SOCIALPROFILE", kLostOther),
    presence("X-YAHOO", kLostOther),
};

constexpr bool sorted_by_name() {
  for (size_t k = 1; k < std::size(kProperties); ++k) {
    const char* a = kProperties[k - 1].name;
    const char* b = kProperties[k].name;
    size_t i = 0;
    while (a[i] != 0 && a[i] == b[i]) ++i;
    if (static_cast<unsigned char>(a[i]) >= static_cast<unsigned char>(b[i])) return false;
  }
  return true;
}
static_assert(sorted_by_name(), "kProperties is sorted by name, each name once");

constexpr size_t length_of(const char* name) {
  size_t n = 0;
  while (name[n] != 0) ++n;
  return n;
}

constexpr size_t longest_name() {
  size_t n = 0;
  for (const VcardProperty& p : kProperties) n = length_of(p.name) > n ? length_of(p.name) : n;
  return n;
}
constexpr size_t kLongestName = longest_name();
constexpr uint8_t kNoRow = 0xFF;
static_assert(std::size(kProperties) < kNoRow, "a row's number fits a byte");

// The rows of each first letter (A to Z) and length, as a chain: the first
// of them, and after each row the next of the same letter and length. A
// name is compared only with the rows it could be, most often one.
struct NameRows {
  uint8_t first[26][kLongestName + 1];
  uint8_t next[std::size(kProperties)];
  constexpr NameRows() : first{}, next{} {
    for (auto& by_length : first)
      for (uint8_t& row : by_length) row = kNoRow;
    for (size_t k = std::size(kProperties); k-- > 0;) {
      uint8_t& head = first[kProperties[k].name[0] - 'A'][length_of(kProperties[k].name)];
      next[k] = head;
      head = static_cast<uint8_t>(k);
    }
  }
};
constexpr NameRows kNameRows;

}  // namespace

const VcardProperty* find_vcard_property(std::string_view name) {
  if (name.empty() || name.size() > kLongestName) return nullptr;
  int letter = ascii_upper(name[0]) - 'A';
  if (letter < 0 || letter >= 26) return nullptr;
  // The table's names are in capitals: the rest of the name is compared
  // letter by letter, its first letter and its length being the row's.
  for (uint8_t k = kNameRows.first[letter][name.size()]; k != kNoRow; k = kNameRows.next[k]) {
    const char* want = kProperties[k].name;
    size_t i = 1;
    while (i < name.size() && (name[i] == want[i] || ascii_upper(name[i]) == want[i])) ++i;
    if (i == name.size()) return &kProperties[k];
  }
  return nullptr;
}

void address_from_label(std::string_view label, ContactAddress& a) {
  std::string_view rest = label, line;
  int n = 0;
  while (next_piece(rest, "\n", line)) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim_blanks(line);
    if (line.empty()) continue;
    if (n == 0) {
      a.street = line;
    } else if (n == 1) {
      size_t comma = line.rfind(',');
      if (comma == std::string_view::npos) {
        a.city = line;
      } else {
        a.city = trim_blanks(line.substr(0, comma));
        std::string_view tail = trim_blanks(line.substr(comma + 1));
        size_t blank = tail.find(' ');
        a.region = tail.substr(0, blank);
        if (blank != std::string_view::npos) a.postcode = trim_blanks(tail.substr(blank + 1));
      }
    } else {
      a.country = line;
    }
    ++n;
  }
}
