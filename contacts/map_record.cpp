#include "contacts/map_record.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "contacts/charset.h"
#include "contacts/pc_text.h"
#include "contacts/text_util.h"
#include "store/record_text.h"

namespace {

// Whether all eight bytes of a word are printable ASCII. A borrow or carry
// between bytes comes only from a byte that is not, which is caught itself,
// so the answer for the whole word is exact.
inline bool printable_word(uint64_t w) {
  return ((w | (w - 0x2020202020202020ull) | (w + 0x0101010101010101ull)) & 0x8080808080808080ull) == 0;
}

// Whether every byte is printable ASCII, which code page 437 holds as it is.
// Whole words only: the last one overlaps the one before, and a short text
// is read as two overlapping halves with letters standing in for the rest.
bool plain_ascii(std::string_view s) {
  const char* at = s.data();
  size_t n = s.size();
  uint64_t w;
  if (n >= 8) {
    for (; n > 8; at += 8, n -= 8) {
      std::memcpy(&w, at, 8);
      if (!printable_word(w)) return false;
    }
    std::memcpy(&w, at + n - 8, 8);
    return printable_word(w);
  }
  w = 0x4141414141414141ull;
  if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, at, 4);
    std::memcpy(&b, at + n - 4, 4);
    w = a | static_cast<uint64_t>(b) << 32;
  } else if (n >= 2) {
    uint16_t a, b;
    std::memcpy(&a, at, 2);
    std::memcpy(&b, at + n - 2, 2);
    w = (w & ~0xFFFFFFFFull) | a | static_cast<uint64_t>(b) << 16;
  } else if (n == 1) {
    w = (w & ~0xFFull) | static_cast<unsigned char>(at[0]);
  }
  return printable_word(w);
}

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
  if (plain_ascii(utf8)) {
    std::memcpy(field, utf8.data(), n < width ? n : width);
    if (n > width) scratch.assign(utf8.data(), n);
  } else {
    scratch.clear();
    m.replaced += append_pc_text(utf8, scratch, &m.replaced_text);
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
  if (n <= width && plain_ascii(utf8)) {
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

// Name words that are left out when a formatted name is split.
bool is_title(std::string_view w) {
  static const char* const kTitles[] = {"MR", "MRS", "MS", "MISS", "DR", "PROF", "REV", "SIR", "MX", "HR", "FR"};
  if (!w.empty() && w.back() == '.') w.remove_suffix(1);
  for (const char* t : kTitles)
    if (equals_nocase_n(w, t, std::strlen(t))) return true;
  return false;
}

bool is_suffix(std::string_view w) {
  static const char* const kSuffixes[] = {"JR", "SR", "II", "III", "IV", "PHD", "PH.D", "MD", "ESQ", "DDS", "CPA"};
  if (!w.empty() && w.back() == '.') w.remove_suffix(1);
  if (!w.empty() && w.back() == ',') w.remove_suffix(1);
  for (const char* s : kSuffixes)
    if (equals_nocase_n(w, s, std::strlen(s))) return true;
  return false;
}

// Lower-case words that belong to the last name that follows them.
bool is_particle(std::string_view w) {
  static const char* const kParticles[] = {"van", "von", "de", "da",  "di",  "del", "della", "der", "den",
                                           "du",  "la",  "le", "ter", "ten", "bin", "al",    "dos", "das"};
  for (const char* p : kParticles)
    if (w == p) return true;
  return false;
}

int split_words(std::string_view text, std::string_view* words, int most) {
  int n = 0;
  size_t i = 0;
  while (i < text.size() && n < most) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words[n++] = text.substr(start, i - start);
  }
  // Whatever is left beyond `most` words joins the last one.
  if (i < text.size() && n > 0) words[n - 1] = text.substr(words[n - 1].data() - text.data());
  return n;
}

void join_words(const std::string_view* words, int from, int to, std::string& out) {
  out.clear();
  for (int i = from; i < to; ++i) {
    if (!out.empty()) out.push_back(' ');
    out.append(words[i]);
  }
}

// Fold for comparing names: ASCII letters upper-cased, accents of the
// French province names taken off, blanks, dots and hyphens dropped.
void fold_region(std::string_view text, std::string& out) {
  out.clear();
  const char* at = text.data();
  const char* end = at + text.size();
  while (at < end) {
    char32_t c = next_code_point(at, end);
    if (c == ' ' || c == '.' || c == '-' || c == '\'' || c == '\t') continue;
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    if (c == 0xE9 || c == 0xC9 || c == 0xE8 || c == 0xC8) c = 'E';
    if (c == 0xEE || c == 0xCE) c = 'I';
    if (c == 0xF4 || c == 0xD4) c = 'O';
    if (c > 0x7F) c = '?';
    out.push_back(static_cast<char>(c));
  }
}

struct Region {
  const char* folded;
  const char* code;
};

constexpr Region kRegions[] = {
    {"ALABAMA", "AL"},
    {"ALASKA", "AK"},
    {"ARIZONA", "AZ"},
    {"ARKANSAS", "AR"},
    {"CALIFORNIA", "CA"},
    {"COLORADO", "CO"},
    {"CONNECTICUT", "CT"},
    {"DELAWARE", "DE"},
    {"DISTRICTOFCOLUMBIA", "DC"},
    {"WASHINGTONDC", "DC"},
    {"FLORIDA", "FL"},
    {"GEORGIA", "GA"},
    {"HAWAII", "HI"},
    {"IDAHO", "ID"},
    {"ILLINOIS", "IL"},
    {"INDIANA", "IN"},
    {"IOWA", "IA"},
    {"KANSAS", "KS"},
    {"KENTUCKY", "KY"},
    {"LOUISIANA", "LA"},
    {"MAINE", "ME"},
    {"MARYLAND", "MD"},
    {"MASSACHUSETTS", "MA"},
    {"MICHIGAN", "MI"},
    {"MINNESOTA", "MN"},
    {"MISSISSIPPI", "MS"},
    {"MISSOURI", "MO"},
    {"MONTANA", "MT"},
    {"NEBRASKA", "NE"},
    {"NEVADA", "NV"},
    {"NEWHAMPSHIRE", "NH"},
    {"NEWJERSEY", "NJ"},
    {"NEWMEXICO", "NM"},
    {"NEWYORK", "NY"},
    {"NORTHCAROLINA", "NC"},
    {"NORTHDAKOTA", "ND"},
    {"OHIO", "OH"},
    {"OKLAHOMA", "OK"},
    {"OREGON", "OR"},
    {"PENNSYLVANIA", "PA"},
    {"RHODEISLAND", "RI"},
    {"SOUTHCAROLINA", "SC"},
    {"SOUTHDAKOTA", "SD"},
    {"TENNESSEE", "TN"},
    {"TEXAS", "TX"},
    {"UTAH", "UT"},
    {"VERMONT", "VT"},
    {"VIRGINIA", "VA"},
    {"WASHINGTON", "WA"},
    {"WESTVIRGINIA", "WV"},
    {"WISCONSIN", "WI"},
    {"WYOMING", "WY"},
    {"PUERTORICO", "PR"},
    {"GUAM", "GU"},
    {"USVIRGINISLANDS", "VI"},
    {"AMERICANSAMOA", "AS"},
    {"NORTHERNMARIANAISLANDS", "MP"},
    // Canada, in English and in French.
    {"ALBERTA", "AB"},
    {"BRITISHCOLUMBIA", "BC"},
    {"COLOMBIEBRITANNIQUE", "BC"},
    {"MANITOBA", "MB"},
    {"NEWBRUNSWICK", "NB"},
    {"NOUVEAUBRUNSWICK", "NB"},
    {"NEWFOUNDLANDANDLABRADOR", "NL"},
    {"NEWFOUNDLAND", "NL"},
    {"TERRENEUVEETLABRADOR", "NL"},
    {"NOVASCOTIA", "NS"},
    {"NOUVELLEECOSSE", "NS"},
    {"NORTHWESTTERRITORIES", "NT"},
    {"TERRITOIRESDUNORDOUEST", "NT"},
    {"NUNAVUT", "NU"},
    {"ONTARIO", "ON"},
    {"PRINCEEDWARDISLAND", "PE"},
    {"ILEDUPRINCEEDOUARD", "PE"},
    {"QUEBEC", "QC"},
    {"SASKATCHEWAN", "SK"},
    {"YUKON", "YT"},
    {"YUKONTERRITORY", "YT"},
};

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int number(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

bool valid_month_day(int month, int day) { return month >= 1 && month <= 12 && day >= 1 && day <= 31; }

std::string iso(int year, int month, int day) {
  char b[10];
  char* p = b;
  if (year < 0) {
    *p++ = '-';
    *p++ = '-';
  } else {
    for (int d = 1000; d > 0; d /= 10) *p++ = static_cast<char>('0' + year / d % 10);
    *p++ = '-';
  }
  *p++ = static_cast<char>('0' + month / 10);
  *p++ = static_cast<char>('0' + month % 10);
  *p++ = '-';
  *p++ = static_cast<char>('0' + day / 10);
  *p++ = static_cast<char>('0' + day % 10);
  return std::string(b, p - b);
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

// The letters a to z in capitals, every other byte as it is: one load.
struct UpperTable {
  unsigned char of[256];
  constexpr UpperTable() : of() {
    for (int b = 0; b < 256; ++b) of[b] = static_cast<unsigned char>(b >= 'a' && b <= 'z' ? b - 32 : b);
  }
};
constexpr UpperTable kUpper;
inline unsigned char upper_pc(unsigned char c) { return kUpper.of[c]; }

// The address line from the street (its lines joined), the apartment and
// the post office box.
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

void clear_mapped(MappedContact& m) {
  m.has_name = false;
  m.shortened = 0;
  m.shortened_fields.clear();
  m.postcode.clear();
  m.replaced = 0;
  m.replaced_text.clear();
  m.lost = 0;
  m.no_slot.clear();
}

void split_name(std::string_view formatted, std::string& family, std::string& given, std::string& middle) {
  family.clear();
  given.clear();
  middle.clear();
  std::string_view text = trim_blanks(formatted);
  std::string_view words[24];
  size_t comma = text.find(',');
  if (comma != std::string_view::npos) {
    std::string_view after = trim_blanks(text.substr(comma + 1));
    int n = split_words(after, words, 24);
    bool only_suffixes = n > 0;
    for (int i = 0; i < n; ++i) only_suffixes = only_suffixes && is_suffix(words[i]);
    if (!only_suffixes) {
      // "Smith, John Quincy": the last name first.
      family.assign(trim_blanks(text.substr(0, comma)));
      int from = 0;
      while (from < n - 1 && is_title(words[from])) ++from;
      while (n - 1 > from && is_suffix(words[n - 1])) --n;
      if (n > from) given.assign(words[from]);
      join_words(words, from + 1, n, middle);
      return;
    }
    text = trim_blanks(text.substr(0, comma));  // "John Smith, Jr."
  }
  int n = split_words(text, words, 24);
  int from = 0;
  while (from < n - 1 && is_title(words[from])) ++from;
  while (n - 1 > from && is_suffix(words[n - 1])) --n;
  if (n - from == 1) {
    family.assign(words[from]);
    return;
  }
  if (n - from <= 0) return;
  int last = n - 1;
  while (last - 1 > from && is_particle(words[last - 1])) --last;
  given.assign(words[from]);
  join_words(words, from + 1, last, middle);
  join_words(words, last, n, family);
}

const char* region_code(std::string_view name) {
  std::string folded;
  fold_region(name, folded);
  for (const Region& r : kRegions)
    if (folded == r.folded) return r.code;
  return nullptr;
}

std::string normalise_birthday(std::string_view text) {
  std::string_view t = trim_blanks(text);
  if (t.empty()) return std::string();
  if (birthday_is_date(t)) return std::string(t);  // already as the list keeps it
  // ISO 8601, extended or basic, with a time after it or not.
  if (t.size() >= 10 && all_digits(t.substr(0, 4)) && t[4] == '-' && all_digits(t.substr(5, 2)) && t[7] == '-' &&
      all_digits(t.substr(8, 2)) && (t.size() == 10 || t[10] == 'T' || t[10] == ' ')) {
    int y = number(t.substr(0, 4)), m = number(t.substr(5, 2)), d = number(t.substr(8, 2));
    if (valid_month_day(m, d)) return iso(y, m, d);
  }
  if (t.size() >= 8 && all_digits(t.substr(0, 8)) && (t.size() == 8 || t[8] == 'T')) {
    int y = number(t.substr(0, 4)), m = number(t.substr(4, 2)), d = number(t.substr(6, 2));
    if (valid_month_day(m, d)) return iso(y, m, d);
  }
  if (t.size() >= 6 && t[0] == '-' && t[1] == '-') {
    std::string_view r = t.substr(2);
    if (r.size() == 5 && all_digits(r.substr(0, 2)) && r[2] == '-' && all_digits(r.substr(3, 2))) {
      int m = number(r.substr(0, 2)), d = number(r.substr(3, 2));
      if (valid_month_day(m, d)) return iso(-1, m, d);
    }
    if (r.size() == 4 && all_digits(r)) {
      int m = number(r.substr(0, 2)), d = number(r.substr(2, 2));
      if (valid_month_day(m, d)) return iso(-1, m, d);
    }
  }
  // Numbers with slashes or dots: M/D/YYYY as Outlook writes them in the
  // US (D/M when the first cannot be a month), D.M.YYYY, YYYY/MM/DD.
  for (char sep : {'/', '.'}) {
    size_t a = t.find(sep);
    if (a == std::string_view::npos) continue;
    size_t b = t.find(sep, a + 1);
    if (b == std::string_view::npos) continue;
    std::string_view p1 = t.substr(0, a), p2 = t.substr(a + 1, b - a - 1), p3 = t.substr(b + 1);
    if (!all_digits(p1) || !all_digits(p2) || !all_digits(p3) || p1.size() > 4 || p2.size() > 2 || p3.size() > 4) break;
    int n1 = number(p1), n2 = number(p2), n3 = number(p3);
    if (n1 == 0 && n2 == 0 && n3 == 0) return std::string();  // Outlook's "0/0/00": none
    if (p1.size() == 4) {
      if (valid_month_day(n2, n3)) return iso(n1, n2, n3);
      break;
    }
    if (p3.size() != 4) break;
    int month = sep == '/' ? n1 : n2, day = sep == '/' ? n2 : n1;
    if (sep == '/' && month > 12 && day <= 12) std::swap(month, day);
    if (valid_month_day(month, day)) return iso(n3, month, day);
    break;
  }
  return std::string(t);
}

bool birthday_is_date(std::string_view b) {
  if (b.size() != 10 && b.size() != 7) return false;
  if (b.size() == 7) {
    return b[0] == '-' && b[1] == '-' && all_digits(b.substr(2, 2)) && b[4] == '-' && all_digits(b.substr(5, 2)) &&
           valid_month_day(number(b.substr(2, 2)), number(b.substr(5, 2)));
  }
  return all_digits(b.substr(0, 4)) && b[4] == '-' && all_digits(b.substr(5, 2)) && b[7] == '-' &&
         all_digits(b.substr(8, 2)) && valid_month_day(number(b.substr(5, 2)), number(b.substr(8, 2)));
}

void map_contact(const Contact& c, AddressRecord& record, MappedContact& m) {
  clear_mapped(m);
  std::memset(&record, 0, sizeof record);
  std::string &scratch = m.scratch, &split_family = m.split_family, &split_given = m.split_given,
              &split_middle = m.split_middle, &street = m.street, &pc = m.phone;
  m.lost = c.lost;

  // Names.
  std::string_view family = c.family, given = c.given, middle = c.middle;
  if (blank_text(c.family) && blank_text(c.given) && blank_text(c.middle) && !blank_text(c.formatted)) {
    if (c.company || (!c.organisation.empty() && trim_blanks(c.formatted) == trim_blanks(c.organisation))) {
      split_family.assign(trim_blanks(c.formatted));
      split_given.clear();
      split_middle.clear();
    } else {
      split_name(c.formatted, split_family, split_given, split_middle);
    }
    family = split_family;
    given = split_given;
    middle = split_middle;
  }
  if (!blank_text(c.prefix) || !blank_text(c.suffix)) m.lost |= kLostNameAffix;
  put_field(record.last_name, sizeof record.last_name, family, "last name", m, scratch);
  put_field(record.first_name, sizeof record.first_name, given, "first name", m, scratch);
  put_field(record.middle_name, sizeof record.middle_name, middle, "middle name", m, scratch);
  m.has_name = record.last_name[0] != 0 || record.first_name[0] != 0 || record.middle_name[0] != 0;
  if (!m.has_name) return;

  // The postal address.
  if (!c.addresses.empty()) {
    size_t k = choose(
        c.addresses, [](const ContactAddress& a) { return a.home; }, [](const ContactAddress&) { return false; });
    const ContactAddress& a = c.addresses[k];
    std::string_view street_text = a.street;
    if (!a.extended.empty() || !a.po_box.empty() ||
        (!a.street.empty() && std::memchr(a.street.data(), '\n', a.street.size()) != nullptr)) {
      street_text = compose_street(a, street);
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
    size_t k = choose(
        c.phones, [](const ContactPhone& p) { return p.home; }, [](const ContactPhone& p) { return p.cell; });
    std::string_view number = c.phones[k].number;
    bool ascii = plain_ascii(number);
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
      m.replaced += append_pc_text(number, pc, &m.replaced_text);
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

int category_slot(CategoryTable& table, std::string_view name) {
  if (name.empty()) return -1;
  if (name.size() > kCategoryNameLength) name = name.substr(0, kCategoryNameLength);
  for (int k = 0; k < kCategoryCount; ++k) {
    const char* slot_name = table.names[k];
    // Same letters up to the name's end, and the slot's name ends there too.
    size_t i = 0;
    while (i < name.size() &&
           upper_pc(static_cast<unsigned char>(slot_name[i])) == upper_pc(static_cast<unsigned char>(name[i])))
      ++i;
    if (i == name.size() && (i == kCategoryNameLength || slot_name[i] == 0)) return k;
  }
  for (int k = 0; k < kCategoryCount; ++k) {
    if (table.names[k][0] != 0) continue;
    std::memset(table.names[k], 0, sizeof table.names[k]);
    std::memcpy(table.names[k], name.data(), name.size());
    return k;
  }
  return -1;
}

CategoryMask categories_by_name(const Contact& c, CategoryTable& table, MappedContact& m) {
  CategoryMask mask = 0;
  std::string pc;
  for (std::string_view name : c.categories) {
    std::string_view n = trim_blanks(name);
    // Google's own groups ("* myContacts", "* starred") are not the user's.
    if (n.empty() || (n.size() >= 2 && n[0] == '*' && n[1] == ' ') || starts_nocase(n, "SYSTEM GROUP:") ||
        equals_nocase(n, "MYCONTACTS") || equals_nocase(n, "STARRED"))
      continue;
    // Plain ASCII is the list's text as it is.
    int k;
    if (plain_ascii(n)) {
      k = category_slot(table, n);
    } else {
      pc.clear();
      m.replaced += append_pc_text(n, pc, &m.replaced_text);
      k = category_slot(table, pc);
    }
    if (k < 0) {
      if (!m.no_slot.empty()) m.no_slot.append(", ");
      m.no_slot.append(n);
      continue;
    }
    mask |= static_cast<CategoryMask>(1u << k);
  }
  return mask;
}

bool adopt_category_names(const Contact& c, CategoryTable& table) {
  char names[kCategoryCount][kCategoryNameLength];
  std::string pc;
  for (int k = 0; k < kCategoryCount; ++k) {
    pc.clear();
    append_pc_text(c.category_names[k], pc);
    std::memset(names[k], 0, sizeof names[k]);
    std::memcpy(names[k], pc.data(), pc.size() < sizeof names[k] ? pc.size() : sizeof names[k]);
    size_t n = strnlen(table.names[k], kCategoryNameLength);
    if (n != 0 && (n != strnlen(names[k], kCategoryNameLength) || std::memcmp(table.names[k], names[k], n) != 0))
      return false;
  }
  for (int k = 0; k < kCategoryCount; ++k) {
    if (table.names[k][0] != 0) continue;
    std::memset(table.names[k], 0, sizeof table.names[k]);
    std::memcpy(table.names[k], names[k], sizeof names[k]);
  }
  return true;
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
