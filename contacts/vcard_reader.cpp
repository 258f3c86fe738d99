// vCard 2.1, 3.0 and 4.0, read in the order the format is built: physical
// lines are unfolded into content lines first (3.0 and 4.0 drop the one
// blank that starts a continuation, 2.1 keeps it; quoted-printable values
// also continue after a soft line break "="), then each content line is
// split into group, name, parameters and value, then the value is decoded
// (quoted-printable with its CHARSET) and unescaped.
#include "contacts/vcard_reader.h"

#include <cstdint>
#include <cstring>

#include "contacts/charset.h"
#include "contacts/text_util.h"

namespace {

enum class Version { V21, V30, V40 };

// What the parameters of one property say, as far as the mapping cares.
struct Params {
  Preference preference = 0;
  bool home = false;
  bool cell = false;
  bool quoted_printable = false;
  bool base64 = false;
  std::string_view charset;
  std::string_view omit_year;  // Apple's X-APPLE-OMIT-YEAR: the year that stands for none
};

// Whether the parameters before the first ':' ask for quoted-printable.
bool says_quoted_printable(std::string_view line) {
  size_t colon = line.find(':');
  std::string_view head = line.substr(0, colon);
  for (size_t i = 0; i + 16 <= head.size(); ++i)
    if ((head[i] == 'Q' || head[i] == 'q') && starts_nocase(head.substr(i), "QUOTED-PRINTABLE")) return true;
  return false;
}

// A content line that a continuation or a soft line break may go on:
// assembled in r.logical when one does, else the physical line as it is.
bool unfold(ContactReader& r, Version version, bool folded, std::string_view physical, std::string_view& line) {
  bool qp = says_quoted_printable(physical);
  if (!folded && !qp) {
    line = physical;
    return true;
  }
  r.logical.assign(physical.data(), physical.size());
  for (;;) {
    if (qp && !r.logical.empty() && r.logical.back() == '=' && r.at < r.end) {
      r.logical.pop_back();
      physical = take_line(r);
      r.logical.append(physical.data(), physical.size());
      continue;
    }
    if (r.at < r.end && (*r.at == ' ' || *r.at == '\t')) {
      physical = take_line(r);
      if (version != Version::V21) physical.remove_prefix(1);
      r.logical.append(physical.data(), physical.size());
      continue;
    }
    line = r.logical;
    return true;
  }
}

// The next content line, unfolded: a view of the text itself when nothing
// continues it, else assembled in r.logical. `first` is the line it began
// on. False at the end of the text. Inline for the line nothing continues,
// which most are.
inline bool next_content_line(ContactReader& r, Version version, int& first, std::string_view& line) {
  if (r.at >= r.end) return false;
  first = r.line;
  std::string_view physical = take_line(r);
  bool folded = r.at < r.end && (*r.at == ' ' || *r.at == '\t');
  bool soft = !physical.empty() && physical.back() == '=';
  if (!folded && !soft) {
    line = physical;
    return true;
  }
  return unfold(r, version, folded, physical, line);
}

enum class Property {
  Other,
  Begin,
  End,
  Version,
  N,
  Fn,
  Adr,
  Label,
  Tel,
  Bday,
  Note,
  Categories,
  Org,
  Email,
  Title,
  Nickname,
  Url,
  Photo,
  Lost,
  ShowAs,
  ExactBirthday,
  CategoryNumbers,
  CategoryNames,
};

// Names of up to eight bytes as one number, their bytes in order from the
// lowest, bit 5 of each cleared: letters compare without case, and no two
// names made of letters, digits and '-' meet.
constexpr uint64_t name_key(const char* name) {
  uint64_t key = 0;
  for (int i = 0; name[i] != 0; ++i) key |= static_cast<uint64_t>(static_cast<unsigned char>(name[i]) & 0xDF) << (8 * i);
  return key;
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "name keys are read as little-endian words");

// At most eight bytes: unrolled, one load a byte.
inline uint64_t name_key(std::string_view name) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(name.data());
  uint64_t key = 0;
  switch (name.size()) {
    case 8: key |= static_cast<uint64_t>(p[7]) << 56; [[fallthrough]];
    case 7: key |= static_cast<uint64_t>(p[6]) << 48; [[fallthrough]];
    case 6: key |= static_cast<uint64_t>(p[5]) << 40; [[fallthrough]];
    case 5: key |= static_cast<uint64_t>(p[4]) << 32; [[fallthrough]];
    case 4: key |= static_cast<uint64_t>(p[3]) << 24; [[fallthrough]];
    case 3: key |= static_cast<uint64_t>(p[2]) << 16; [[fallthrough]];
    case 2: key |= static_cast<uint64_t>(p[1]) << 8; [[fallthrough]];
    case 1: key |= p[0];
  }
  return key & 0xDFDFDFDFDFDFDFDFull;
}

// The same key with one load, when eight bytes can be read from where the
// name begins (up to `limit`, the end of the text it lies in): the bytes
// past its end are masked off. An empty name may point nowhere.
inline uint64_t name_key(std::string_view name, const char* limit) {
  if (name.empty()) return 0;
  if (limit - name.data() < 8) return name_key(name);
  static constexpr uint64_t kMasks[9] = {
      0,
      0xDFull,
      0xDFDFull,
      0xDFDFDFull,
      0xDFDFDFDFull,
      0xDFDFDFDFDFull,
      0xDFDFDFDFDFDFull,
      0xDFDFDFDFDFDFDFull,
      0xDFDFDFDFDFDFDFDFull,
  };
  uint64_t w;
  std::memcpy(&w, name.data(), 8);
  return w & kMasks[name.size()];
}

// The names of up to eight bytes, each with its property.
struct ShortName {
  const char* name;
  Property property;
};
constexpr ShortName kShortNames[] = {
    {"N", Property::N},
    {"FN", Property::Fn},
    {"TEL", Property::Tel},
    {"ADR", Property::Adr},
    {"END", Property::End},
    {"ORG", Property::Org},
    {"URL", Property::Url},
    {"NOTE", Property::Note},
    {"BDAY", Property::Bday},
    {"ROLE", Property::Title},
    {"LOGO", Property::Photo},
    {"EMAIL", Property::Email},
    {"BEGIN", Property::Begin},
    {"LABEL", Property::Label},
    {"TITLE", Property::Title},
    {"PHOTO", Property::Photo},
    {"VERSION", Property::Version},
    {"NICKNAME", Property::Nickname},
    {"IMPP", Property::Lost},
    {"X-AIM", Property::Lost},
    {"X-ICQ", Property::Lost},
    {"X-MSN", Property::Lost},
    {"RELATED", Property::Lost},
    {"X-YAHOO", Property::Lost},
    {"X-SKYPE", Property::Lost},
    {"X-JABBER", Property::Lost},
};

// Under this multiplier the keys of the short names fall into 64 slots, no
// two into one: a name's slot is one multiplication away, and one
// comparison tells whether the name is the slot's.
constexpr uint64_t kNameHash = 0xa798ed92503bb337ull;
constexpr unsigned name_slot(uint64_t key) { return static_cast<unsigned>((key * kNameHash) >> 58); }

struct ShortNameTable {
  uint64_t keys[64] = {};
  Property properties[64] = {};
  bool shared_slot = false;
  constexpr ShortNameTable() {
    for (const ShortName& n : kShortNames) {
      unsigned slot = name_slot(name_key(n.name));
      shared_slot = shared_slot || keys[slot] != 0;
      keys[slot] = name_key(n.name);
      properties[slot] = n.property;
    }
  }
};
constexpr ShortNameTable kShortNameTable;
static_assert(!kShortNameTable.shared_slot, "each short name has a slot of its own");

// The property a name stands for, letter case aside; `limit` is the end
// of the line it is on.
inline Property property_of(std::string_view name, const char* limit) {
  if (name.empty()) return Property::Other;
  if (name.size() <= 8) {
    uint64_t key = name_key(name, limit);
    unsigned slot = name_slot(key);
    if (kShortNameTable.keys[slot] == key) return kShortNameTable.properties[slot];
    return Property::Other;
  }
  // The one long name nearly every card has: its first eight letters as
  // one key, then the rest.
  if (name.size() == 10 && name_key(name.substr(0, 8), limit) == name_key("CATEGORI") &&
      equals_nocase(name.substr(8), "ES"))
    return Property::Categories;
  if (equals_nocase(name, "X-ABSHOWAS")) return Property::ShowAs;
  if (equals_nocase(name, "X-QUORBEL-BIRTHDAY")) return Property::ExactBirthday;
  if (equals_nocase(name, "X-QUORBEL-CATEGORIES")) return Property::CategoryNumbers;
  if (equals_nocase(name, "X-QUORBEL-CATEGORY-NAMES")) return Property::CategoryNames;
  if (equals_nocase(name, "ANNIVERSARY") || equals_nocase(name, "X-ANNIVERSARY") ||
      equals_nocase(name, "X-GOOGLE-TALK") || equals_nocase(name, "X-SOCIALPROFILE") ||
      equals_nocase(name, "X-ABRELATEDNAMES"))
    return Property::Lost;
  return Property::Other;
}

// `limit`: the end of the line the type is on.
inline void apply_type(std::string_view type, Params& p, const char* limit) {
  if (!type.empty() && (type.front() == ' ' || type.back() == ' ')) type = trim_blanks(type);
  if (type.size() >= 2 && type.front() == '"' && type.back() == '"') type = type.substr(1, type.size() - 2);
  if (type.empty()) return;
  if (type.size() > 8) {
    if (equals_nocase(type, "QUOTED-PRINTABLE")) p.quoted_printable = true;
    return;
  }
  switch (name_key(type, limit)) {
    case name_key("PREF"):
      if (p.preference == 0 || p.preference > 1) p.preference = 1;
      break;
    case name_key("HOME"): p.home = true; break;
    case name_key("CELL"):
    case name_key("MOBILE"): p.cell = true; break;
    case name_key("BASE64"):
    case name_key("B"): p.base64 = true; break;
  }
}

void apply_param(std::string_view name, std::string_view value, Params& p, const char* limit) {
  if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) name = trim_blanks(name);
  uint64_t key = name.size() <= 8 ? name_key(name, limit) : 1;
  if (name.empty() || key == name_key("TYPE")) {
    // 2.1 writes bare types (";HOME;PREF"); 3.0 lists them with commas.
    const char* at = value.data();
    const char* end = at + value.size();
    for (;;) {
      const char* comma = at;
      while (comma < end && *comma != ',') ++comma;
      apply_type(std::string_view(at, comma - at), p, limit);
      if (comma == end) break;
      at = comma + 1;
    }
  } else if (key == name_key("PREF")) {
    int n = 0;
    for (char c : value)
      if (c >= '0' && c <= '9' && n < 1000) n = n * 10 + (c - '0');
    if (n > 0 && (p.preference == 0 || n < p.preference)) p.preference = n;
  } else if (key == name_key("ENCODING")) {
    apply_type(value, p, limit);
  } else if (key == name_key("CHARSET")) {
    p.charset = trim_blanks(value);
  } else if (equals_nocase(name, "X-APPLE-OMIT-YEAR")) {
    p.omit_year = trim_blanks(value);
  }
}

// The states of splitting "group.NAME;param=value,value;param:value". Each
// state takes its run of bytes in one loop, up to a byte its table marks.
enum class LineState { Name, ParamName, ParamValue, QuotedParamValue };

// Eight bytes at a time: the bytes of a word that equal the byte of
// `pattern`, each marked by its top bit. The lowest mark is exact; marks
// above it may be false, so only the lowest is used.
constexpr uint64_t kOnes = 0x0101010101010101ull;
inline uint64_t bytes_equal(uint64_t w, uint64_t pattern) {
  uint64_t x = w ^ pattern;
  return (x - kOnes) & ~x & (kOnes << 7);
}

// The first `c` in [at, end), or nullptr.
inline const char* find_byte(const char* at, const char* end, char c) {
  const uint64_t pattern = kOnes * static_cast<unsigned char>(c);
  for (; end - at >= 8; at += 8) {
    uint64_t w;
    std::memcpy(&w, at, 8);
    uint64_t hit = bytes_equal(w, pattern);
    if (hit != 0) return at + (__builtin_ctzll(hit) >> 3);
  }
  for (; at < end; ++at)
    if (*at == c) return at;
  return nullptr;
}

struct StopTable {
  bool stops[256] = {};
  constexpr StopTable(const char* bytes) {
    for (; *bytes != 0; ++bytes) stops[static_cast<unsigned char>(*bytes)] = true;
  }
};
constexpr StopTable kNameStops(";:.");
constexpr StopTable kParamNameStops("=;:");
constexpr StopTable kParamValueStops("\";:");

// Four bytes a round while four are left: one bound check for four.
inline const char* skip_to(const char* at, const char* end, const StopTable& table) {
  const bool* stops = table.stops;
  for (; end - at >= 4; at += 4) {
    if (stops[static_cast<unsigned char>(at[0])]) return at;
    if (stops[static_cast<unsigned char>(at[1])]) return at + 1;
    if (stops[static_cast<unsigned char>(at[2])]) return at + 2;
    if (stops[static_cast<unsigned char>(at[3])]) return at + 3;
  }
  while (at < end && !stops[static_cast<unsigned char>(*at)]) ++at;
  return at;
}

// The property name at the start of a content line, its group left out;
// gives where the name ends (at its ';' or ':'), or nullptr when neither
// comes.
const char* split_name(std::string_view line, std::string_view& name) {
  const char* at = line.data();
  const char* end = at + line.size();
  const char* name_start = at;
  for (;;) {
    at = skip_to(at, end, kNameStops);
    if (at == end) return nullptr;
    if (*at != '.') break;
    name_start = ++at;  // what came before was the group
  }
  name = std::string_view(name_start, at - name_start);
  return at;
}

// The parameters from where the name ended, and the value. False when the
// line has no ':' outside quotes.
bool split_params(std::string_view line, const char* at, Params& params, std::string_view& value) {
  const char* end = line.data() + line.size();
  if (*at == ':') {
    value = std::string_view(at + 1, end - at - 1);
    return true;
  }
  const char* piece = ++at;
  std::string_view param_name;
  LineState state = LineState::ParamName;
  while (at < end) {
    switch (state) {
      case LineState::Name:
      case LineState::ParamName:
        at = skip_to(at, end, kParamNameStops);
        if (at == end) return false;
        if (*at == '=') {
          param_name = std::string_view(piece, at - piece);
          piece = ++at;
          state = LineState::ParamValue;
          break;
        }
        // A bare parameter, as 2.1 writes them (";HOME;PREF").
        apply_param(std::string_view(), std::string_view(piece, at - piece), params, end);
        if (*at == ':') {
          value = std::string_view(at + 1, end - at - 1);
          return true;
        }
        piece = ++at;
        break;
      case LineState::ParamValue:
        at = skip_to(at, end, kParamValueStops);
        if (at == end) return false;
        if (*at == '"') {
          ++at;
          state = LineState::QuotedParamValue;
          break;
        }
        apply_param(param_name, std::string_view(piece, at - piece), params, end);
        if (*at == ':') {
          value = std::string_view(at + 1, end - at - 1);
          return true;
        }
        piece = ++at;
        state = LineState::ParamName;
        break;
      case LineState::QuotedParamValue:
        while (at < end && *at != '"') ++at;
        if (at == end) return false;
        ++at;
        state = LineState::ParamValue;
        break;
    }
  }
  return false;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void decode_quoted_printable(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=' && i + 2 < text.size()) {
      int h = hex_digit(text[i + 1]), l = hex_digit(text[i + 2]);
      if (h >= 0 && l >= 0) {
        out.push_back(static_cast<char>(h * 16 + l));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
}

// The raw next component of a structured value, up to an unescaped
// separator; `rest` moves past it. One pass, which also tells whether the
// component holds an escape at all.
struct Component {
  std::string_view raw;
  bool escaped;
};

inline Component next_component(std::string_view& rest, char separator) {
  const char* begin = rest.data();
  const char* end = begin + rest.size();
  const char* at = begin;
  bool escaped = false;
  while (at < end && *at != separator) {
    if (*at == '\\') {
      escaped = true;
      at = at + 2 <= end ? at + 2 : end;
    } else {
      ++at;
    }
  }
  Component c{std::string_view(begin, at - begin), escaped};
  rest = at < end ? std::string_view(at + 1, end - at - 1) : std::string_view();
  return c;
}

void append_unescaped(std::string_view text, std::string& out) {
  const char* at = text.data();
  const char* end = at + text.size();
  for (;;) {
    const char* escape = find_byte(at, end, '\\');
    // A backslash at the very end stands for itself.
    if (escape == nullptr || escape + 1 == end) {
      out.append(at, end - at);
      return;
    }
    out.append(at, escape - at);
    char next = escape[1];
    if (next == 'n' || next == 'N')
      out.push_back('\n');
    else if (next == ',' || next == ';' || next == '\\' || next == ':' || next == '"')
      out.push_back(next);
    else
      out.append(escape, 2);
    at = escape + 2;
  }
}

// The text of a raw value or component: the raw text itself when it lies
// in the file's text and has no escape, else unescaped into text the
// contact owns.
std::string_view unescaped_text(Contact& c, std::string_view raw) {
  std::string& s = owned_text(c);
  append_unescaped(raw, s);
  return s;
}

inline std::string_view text_of(Contact& c, std::string_view raw, bool stable) {
  if (stable && find_byte(raw.data(), raw.data() + raw.size(), '\\') == nullptr) return raw;
  return unescaped_text(c, raw);
}

inline std::string_view text_of(Contact& c, Component component, bool stable) {
  if (stable && !component.escaped) return component.raw;
  return unescaped_text(c, component.raw);
}

uint16_t lost_kind(Property property) {
  switch (property) {
    case Property::Email: return kLostEmail;
    case Property::Title: return kLostTitle;
    case Property::Nickname: return kLostNickname;
    case Property::Url: return kLostWebsite;
    case Property::Photo: return kLostPhoto;
    default: return kLostOther;
  }
}

// A LABEL, when a card has no ADR: its first line is the street, and a
// second line such as "Springfield, IL 62704" gives city, state and zip.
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

// `stable`: the value lies in the file's text, not in a line the reader
// assembled or decoded, which the next line replaces.
void add_property(ContactReader& r, Property property, const Params& params, std::string_view value, bool stable,
                  Contact& c, bool& has_label) {
  if (params.base64) {
    if (property == Property::Photo) c.lost |= kLostPhoto;
    return;
  }
  if (params.quoted_printable) {
    decode_quoted_printable(value, r.scratch);
    r.value.clear();
    append_from_charset(r.scratch, params.charset, r.value);
    value = r.value;
    stable = false;
  }
  std::string_view rest = value;
  auto next = [&rest](char separator) { return next_component(rest, separator); };
  switch (property) {
    case Property::N: {
      if (!c.family.empty() || !c.given.empty() || !c.middle.empty()) return;
      c.family = text_of(c, next(';'), stable);
      c.given = text_of(c, next(';'), stable);
      // Several additional names are separated by commas.
      std::string_view middles = next(';').raw;
      if (find_byte(middles.data(), middles.data() + middles.size(), ',') == nullptr) {
        c.middle = text_of(c, middles, stable);
      } else {
        std::string& joined = owned_text(c);
        while (middles.data() != nullptr && !middles.empty()) {
          std::string_view one = next_component(middles, ',').raw;
          if (!joined.empty() && !one.empty()) joined.push_back(' ');
          append_unescaped(one, joined);
        }
        c.middle = joined;
      }
      c.prefix = text_of(c, next(';'), stable);
      c.suffix = text_of(c, next(';'), stable);
      break;
    }
    case Property::Fn:
      if (c.formatted.empty()) c.formatted = text_of(c, value, stable);
      break;
    case Property::Adr: {
      ContactAddress a;
      a.po_box = text_of(c, next(';'), stable);
      a.extended = text_of(c, next(';'), stable);
      a.street = text_of(c, next(';'), stable);
      a.city = text_of(c, next(';'), stable);
      a.region = text_of(c, next(';'), stable);
      a.postcode = text_of(c, next(';'), stable);
      a.country = text_of(c, next(';'), stable);
      if (a.po_box.empty() && a.extended.empty() && a.street.empty() && a.city.empty() && a.region.empty() &&
          a.postcode.empty() && a.country.empty())
        return;
      a.preference = params.preference;
      a.home = params.home;
      c.addresses.push_back(a);
      break;
    }
    case Property::Label:
      if (!has_label && !trim_blanks(value).empty()) {
        has_label = true;
        r.label.clear();
        append_unescaped(value, r.label);
      }
      break;
    case Property::Tel: {
      ContactPhone p;
      if (starts_nocase(value, "TEL:")) value.remove_prefix(4);
      p.number = text_of(c, value, stable);
      if (p.number.empty()) return;
      p.preference = params.preference;
      p.home = params.home;
      p.cell = params.cell;
      c.phones.push_back(p);
      break;
    }
    case Property::Bday: {
      std::string_view b = text_of(c, value, stable);
      // Apple marks a birthday without a year with a stand-in year.
      size_t n = params.omit_year.size();
      if (n > 0 && b.size() > n && b.compare(0, n, params.omit_year) == 0 && b[n] == '-') {
        std::string& year_less = owned_text(c);
        year_less.assign("-").append(b.substr(n));
        b = year_less;
      }
      c.birthday = b;
      break;
    }
    case Property::Note:
      if (c.note.empty()) {
        c.note = text_of(c, value, stable);
      } else {
        std::string& both = owned_text(c);
        both.assign(c.note).push_back(' ');
        append_unescaped(value, both);
        c.note = both;
      }
      break;
    case Property::Categories:
      while (rest.data() != nullptr) {
        std::string_view one = trim_blanks(text_of(c, next(','), stable));
        if (!one.empty()) c.categories.push_back(one);
      }
      break;
    case Property::Org:
      if (!trim_blanks(value).empty()) {
        c.lost |= kLostOrganisation;
        c.organisation = text_of(c, next(';'), stable);
      }
      break;
    case Property::Email:
    case Property::Title:
    case Property::Nickname:
    case Property::Url:
    case Property::Photo:
    case Property::Lost:
      if (!trim_blanks(value).empty()) c.lost |= lost_kind(property);
      break;
    case Property::ShowAs:
      if (equals_nocase(trim_blanks(value), "COMPANY")) c.company = true;
      break;
    case Property::ExactBirthday:
      c.has_exact_birthday = true;
      c.exact_birthday = text_of(c, value, stable);
      break;
    case Property::CategoryNumbers:
      c.has_category_numbers = true;
      for (char d : value)
        if (d >= '1' && d <= '8') c.category_numbers |= static_cast<uint8_t>(1u << (d - '1'));
      break;
    case Property::CategoryNames:
      c.has_category_names = true;
      for (std::string_view& n : c.category_names) n = text_of(c, next(';'), stable);
      break;
    default: break;
  }
}

bool blank(std::string_view line) { return trim_blanks(line).empty(); }

}  // namespace

ReadStep read_vcard(ContactReader& r, Contact& c) {
  bool in_card = false;
  bool has_label = false;
  Version version = Version::V30;
  int first = 0;
  std::string_view line;
  while (next_content_line(r, version, first, line)) {
    if (line.empty() || ((line[0] == ' ' || line[0] == '\t') && blank(line))) continue;
    std::string_view name, value;
    const char* name_end = split_name(line, name);
    if (name_end == nullptr) {
      read_failed(r, first, in_card ? "a line with no ':' between property name and value" : "text outside a card");
      return ReadStep::Malformed;
    }
    if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) name = trim_blanks(name);
    const char* line_end = line.data() + line.size();
    Property property = property_of(name, line_end);
    if (in_card && property >= Property::Email && property <= Property::Lost) {
      // Only whether there is a value counts: the record has no place for it.
      const char* colon = find_byte(name_end, line_end, ':');
      if (colon == nullptr) {
        read_failed(r, first, "a line with no ':' between property name and value");
        return ReadStep::Malformed;
      }
      if (!blank(std::string_view(colon + 1, line_end - colon - 1))) c.lost |= lost_kind(property);
      continue;
    }
    if (in_card && property == Property::Other) {
      if (find_byte(name_end, line_end, ':') == nullptr) {
        read_failed(r, first, "a line with no ':' between property name and value");
        return ReadStep::Malformed;
      }
      continue;
    }
    Params params;
    if (!split_params(line, name_end, params, value)) {
      read_failed(r, first, in_card ? "a line with no ':' between property name and value" : "text outside a card");
      return ReadStep::Malformed;
    }
    if (property == Property::Begin) {
      if (in_card) {
        read_failed(r, first, "BEGIN inside a card that has no END:VCARD yet");
        return ReadStep::Malformed;
      }
      if (!equals_nocase(trim_blanks(value), "VCARD")) {
        read_failed(r, first, "BEGIN of something that is not a vCard");
        return ReadStep::Malformed;
      }
      in_card = true;
      c.line = first;
      version = Version::V30;
      continue;
    }
    if (!in_card) {
      read_failed(r, first, property == Property::End ? "END:VCARD without BEGIN:VCARD" : "text outside a card");
      return ReadStep::Malformed;
    }
    if (property == Property::End) {
      if (!has_label || !c.addresses.empty()) return ReadStep::Contact;
      ContactAddress a;
      address_from_label(r.label, a);
      c.addresses.push_back(a);
      return ReadStep::Contact;
    }
    if (property == Property::Version) {
      std::string_view v = trim_blanks(value);
      version = v == "2.1" ? Version::V21 : v == "4.0" ? Version::V40 : Version::V30;
      continue;
    }
    add_property(r, property, params, value, line.data() != r.logical.data(), c, has_label);
  }
  if (in_card) {
    read_failed(r, c.line, "the card begun here has no END:VCARD");
    return ReadStep::Malformed;
  }
  return ReadStep::End;
}
