// vCard 2.1, 3.0 and 4.0, read in the order the format is built: physical
// lines are unfolded into content lines first (3.0 and 4.0 drop the one
// blank that starts a continuation, 2.1 keeps it; quoted-printable values
// also continue after a soft line break "="), then each content line is
// split into group, name, parameters and value, then the value is decoded
// (quoted-printable with its CHARSET) and unescaped.
#include <cstring>

#include "contacts/charset.h"
#include "contacts/contact_reader.h"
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

// One physical line, without its line end; moves the reader past it.
std::string_view take_physical_line(ContactReader& r) {
  const char* start = r.at;
  const char* nl = static_cast<const char*>(std::memchr(start, '\n', r.end - start));
  const char* stop = nl == nullptr ? r.end : nl;
  r.at = nl == nullptr ? r.end : nl + 1;
  ++r.line;
  if (stop > start && stop[-1] == '\r') --stop;
  return std::string_view(start, stop - start);
}

// Whether the parameters before the first ':' ask for quoted-printable.
bool says_quoted_printable(std::string_view line) {
  size_t colon = line.find(':');
  std::string_view head = line.substr(0, colon);
  for (size_t i = 0; i + 16 <= head.size(); ++i)
    if ((head[i] == 'Q' || head[i] == 'q') && starts_nocase(head.substr(i), "QUOTED-PRINTABLE")) return true;
  return false;
}

// The next content line, unfolded: a view of the text itself when nothing
// continues it, else assembled in r.logical. `first` is the line it began
// on. False at the end of the text.
bool next_content_line(ContactReader& r, Version version, int& first, std::string_view& line) {
  if (r.at >= r.end) return false;
  first = r.line;
  std::string_view physical = take_physical_line(r);
  bool folded = r.at < r.end && (*r.at == ' ' || *r.at == '\t');
  bool soft = !physical.empty() && physical.back() == '=';
  bool qp = (folded || soft) && says_quoted_printable(physical);
  if (!folded && !(soft && qp)) {
    line = physical;
    return true;
  }
  r.logical.assign(physical.data(), physical.size());
  for (;;) {
    if (qp && !r.logical.empty() && r.logical.back() == '=' && r.at < r.end) {
      r.logical.pop_back();
      physical = take_physical_line(r);
      r.logical.append(physical.data(), physical.size());
      continue;
    }
    if (r.at < r.end && (*r.at == ' ' || *r.at == '\t')) {
      physical = take_physical_line(r);
      if (version != Version::V21) physical.remove_prefix(1);
      r.logical.append(physical.data(), physical.size());
      continue;
    }
    line = r.logical;
    return true;
  }
}

enum class Property {
  Other, Begin, End, Version, N, Fn, Adr, Label, Tel, Bday, Note, Categories, Org, Email, Title, Nickname, Url, Photo,
  Lost, ShowAs, ExactBirthday, CategoryNumbers, CategoryNames,
};

struct PropertyName {
  const char* name;
  size_t length;
  Property property;
};
#define P(name, property) {name, sizeof name - 1, Property::property}
constexpr PropertyName kProperties[] = {
    P("N", N), P("FN", Fn), P("TEL", Tel), P("ADR", Adr), P("END", End), P("BEGIN", Begin), P("VERSION", Version),
    P("EMAIL", Email), P("NOTE", Note), P("BDAY", Bday), P("CATEGORIES", Categories), P("ORG", Org),
    P("LABEL", Label), P("TITLE", Title), P("ROLE", Title), P("NICKNAME", Nickname), P("URL", Url),
    P("PHOTO", Photo), P("LOGO", Photo), P("IMPP", Lost), P("ANNIVERSARY", Lost), P("RELATED", Lost),
    P("X-ANNIVERSARY", Lost), P("X-AIM", Lost), P("X-ICQ", Lost), P("X-JABBER", Lost), P("X-MSN", Lost),
    P("X-YAHOO", Lost), P("X-SKYPE", Lost), P("X-GOOGLE-TALK", Lost), P("X-ABRELATEDNAMES", Lost),
    P("X-SOCIALPROFILE", Lost), P("X-ABSHOWAS", ShowAs), P("X-QUORBEL-BIRTHDAY", ExactBirthday),
    P("X-QUORBEL-CATEGORIES", CategoryNumbers), P("X-QUORBEL-CATEGORY-NAMES", CategoryNames),
};
#undef P

Property property_of(std::string_view name) {
  for (const PropertyName& p : kProperties)
    if (p.length == name.size() && equals_nocase_n(name, p.name, p.length)) return p.property;
  return Property::Other;
}

void apply_type(std::string_view type, Params& p) {
  type = trim_blanks(type);
  if (type.size() >= 2 && type.front() == '"' && type.back() == '"') type = type.substr(1, type.size() - 2);
  if (equals_nocase(type, "PREF")) {
    if (p.preference == 0 || p.preference > 1) p.preference = 1;
  } else if (equals_nocase(type, "HOME")) {
    p.home = true;
  } else if (equals_nocase(type, "CELL") || equals_nocase(type, "MOBILE")) {
    p.cell = true;
  } else if (equals_nocase(type, "QUOTED-PRINTABLE")) {
    p.quoted_printable = true;
  } else if (equals_nocase(type, "BASE64") || equals_nocase(type, "B")) {
    p.base64 = true;
  }
}

void apply_param(std::string_view name, std::string_view value, Params& p) {
  name = trim_blanks(name);
  if (name.empty() || equals_nocase(name, "TYPE")) {
    // 2.1 writes bare types (";HOME;PREF"); 3.0 lists them with commas.
    std::string_view rest = value, item;
    while (next_piece(rest, ",", item)) apply_type(item, p);
  } else if (equals_nocase(name, "PREF")) {
    int n = 0;
    for (char c : value)
      if (c >= '0' && c <= '9' && n < 1000) n = n * 10 + (c - '0');
    if (n > 0 && (p.preference == 0 || n < p.preference)) p.preference = n;
  } else if (equals_nocase(name, "ENCODING")) {
    apply_type(value, p);
  } else if (equals_nocase(name, "CHARSET")) {
    p.charset = trim_blanks(value);
  } else if (equals_nocase(name, "X-APPLE-OMIT-YEAR")) {
    p.omit_year = trim_blanks(value);
  }
}

// The states of splitting "group.NAME;param=value,value;param:value".
enum class LineState { Name, ParamName, ParamValue, QuotedParamValue };

// False when the line has no ':' outside quotes.
bool split_content_line(std::string_view line, std::string_view& name, Params& params, std::string_view& value) {
  LineState state = LineState::Name;
  size_t name_start = 0, piece_start = 0;
  std::string_view param_name;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    switch (state) {
      case LineState::Name:
        if (c == '.') {
          name_start = i + 1;  // what came before was the group
        } else if (c == ';' || c == ':') {
          name = line.substr(name_start, i - name_start);
          piece_start = i + 1;
          if (c == ':') {
            value = line.substr(i + 1);
            return true;
          }
          state = LineState::ParamName;
        }
        break;
      case LineState::ParamName:
        if (c == '=') {
          param_name = line.substr(piece_start, i - piece_start);
          piece_start = i + 1;
          state = LineState::ParamValue;
        } else if (c == ';' || c == ':') {
          apply_param(std::string_view(), line.substr(piece_start, i - piece_start), params);
          piece_start = i + 1;
          if (c == ':') {
            value = line.substr(i + 1);
            return true;
          }
        }
        break;
      case LineState::ParamValue:
        if (c == '"') {
          state = LineState::QuotedParamValue;
        } else if (c == ';' || c == ':') {
          apply_param(param_name, line.substr(piece_start, i - piece_start), params);
          piece_start = i + 1;
          if (c == ':') {
            value = line.substr(i + 1);
            return true;
          }
          state = LineState::ParamName;
        }
        break;
      case LineState::QuotedParamValue:
        if (c == '"') state = LineState::ParamValue;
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
// separator; `rest` moves past it.
std::string_view next_component(std::string_view& rest, char separator) {
  size_t i = 0;
  while (i < rest.size() && rest[i] != separator) i += rest[i] == '\\' ? 2 : 1;
  if (i > rest.size()) i = rest.size();
  std::string_view piece = rest.substr(0, i);
  rest = i < rest.size() ? rest.substr(i + 1) : std::string_view();
  return piece;
}

void append_unescaped(std::string_view text, std::string& out) {
  if (std::memchr(text.data(), '\\', text.size()) == nullptr) {
    out.append(text.data(), text.size());
    return;
  }
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) continue;
    out.append(text.data() + run, i - run);
    char next = text[i + 1];
    if (next == 'n' || next == 'N')
      out.push_back('\n');
    else if (next == ',' || next == ';' || next == '\\' || next == ':' || next == '"')
      out.push_back(next);
    else
      out.append(text.data() + i, 2);
    ++i;
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

void set_unescaped(std::string_view text, std::string& out) {
  out.clear();
  append_unescaped(text, out);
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
      a.street.assign(line);
    } else if (n == 1) {
      size_t comma = line.rfind(',');
      if (comma == std::string_view::npos) {
        a.city.assign(line);
      } else {
        a.city.assign(trim_blanks(line.substr(0, comma)));
        std::string_view tail = trim_blanks(line.substr(comma + 1));
        size_t blank = tail.find(' ');
        a.region.assign(tail.substr(0, blank));
        if (blank != std::string_view::npos) a.postcode.assign(trim_blanks(tail.substr(blank + 1)));
      }
    } else {
      a.country.assign(line);
    }
    ++n;
  }
}

void add_property(ContactReader& r, Property property, const Params& params, std::string_view value, Contact& c,
                  bool& has_label) {
  if (params.base64) {
    if (property == Property::Photo) c.lost |= kLostPhoto;
    return;
  }
  if (params.quoted_printable) {
    decode_quoted_printable(value, r.scratch);
    r.value.clear();
    append_from_charset(r.scratch, params.charset, r.value);
    value = r.value;
  }
  std::string_view rest = value;
  switch (property) {
    case Property::N: {
      if (!c.family.empty() || !c.given.empty() || !c.middle.empty()) return;
      set_unescaped(next_component(rest, ';'), c.family);
      set_unescaped(next_component(rest, ';'), c.given);
      // Several additional names are separated by commas.
      std::string_view middles = next_component(rest, ';'), one;
      bool first = true;
      while (middles.data() != nullptr && !middles.empty()) {
        one = next_component(middles, ',');
        if (!first && !one.empty()) c.middle.push_back(' ');
        append_unescaped(one, c.middle);
        first = false;
    }
      set_unescaped(next_component(rest, ';'), c.prefix);
      set_unescaped(next_component(rest, ';'), c.suffix);
      break;
    }
    case Property::Fn:
      if (c.formatted.empty()) set_unescaped(value, c.formatted);
      break;
    case Property::Adr: {
      ContactAddress a;
      set_unescaped(next_component(rest, ';'), a.po_box);
      set_unescaped(next_component(rest, ';'), a.extended);
      set_unescaped(next_component(rest, ';'), a.street);
      set_unescaped(next_component(rest, ';'), a.city);
      set_unescaped(next_component(rest, ';'), a.region);
      set_unescaped(next_component(rest, ';'), a.postcode);
      set_unescaped(next_component(rest, ';'), a.country);
      if (a.po_box.empty() && a.extended.empty() && a.street.empty() && a.city.empty() && a.region.empty() &&
          a.postcode.empty() && a.country.empty())
        return;
      a.preference = params.preference;
      a.home = params.home;
      c.addresses.push_back(std::move(a));
      break;
    }
    case Property::Label:
      if (!has_label && !trim_blanks(value).empty()) {
        has_label = true;
        set_unescaped(value, r.label);
    }
      break;
    case Property::Tel: {
      ContactPhone p;
      if (starts_nocase(value, "TEL:")) value.remove_prefix(4);
      set_unescaped(value, p.number);
      if (p.number.empty()) return;
      p.preference = params.preference;
      p.home = params.home;
      p.cell = params.cell;
      c.phones.push_back(std::move(p));
      break;
    }
    case Property::Bday:
      set_unescaped(value, c.birthday);
      // Apple marks a birthday without a year with a stand-in year.
      if (!params.omit_year.empty() && c.birthday.size() > params.omit_year.size() &&
          c.birthday.compare(0, params.omit_year.size(), params.omit_year) == 0 &&
          c.birthday[params.omit_year.size()] == '-')
        c.birthday.replace(0, params.omit_year.size(), "-");
      break;
    case Property::Note:
      if (!c.note.empty()) c.note.push_back(' ');
      append_unescaped(value, c.note);
      break;
    case Property::Categories:
      while (rest.data() != nullptr) {
        std::string_view one = next_component(rest, ',');
        r.scratch.clear();
        append_unescaped(one, r.scratch);
        std::string_view name_only = trim_blanks(r.scratch);
        if (!name_only.empty()) c.categories.emplace_back(name_only);
    }
      break;
    case Property::Org:
      if (!trim_blanks(value).empty()) {
        c.lost |= kLostOrganisation;
        set_unescaped(next_component(rest, ';'), c.organisation);
    }
      break;
    case Property::Email:
      if (!trim_blanks(value).empty()) c.lost |= kLostEmail;
      break;
    case Property::Title:
      if (!trim_blanks(value).empty()) c.lost |= kLostTitle;
      break;
    case Property::Nickname:
      if (!trim_blanks(value).empty()) c.lost |= kLostNickname;
      break;
    case Property::Url:
      if (!trim_blanks(value).empty()) c.lost |= kLostWebsite;
      break;
    case Property::Photo:
      if (!trim_blanks(value).empty()) c.lost |= kLostPhoto;
      break;
    case Property::Lost:
      if (!trim_blanks(value).empty()) c.lost |= kLostOther;
      break;
    case Property::ShowAs:
      if (equals_nocase(trim_blanks(value), "COMPANY")) c.company = true;
      break;
    case Property::ExactBirthday:
      c.has_exact_birthday = true;
      set_unescaped(value, c.exact_birthday);
      break;
    case Property::CategoryNumbers:
      c.has_category_numbers = true;
      for (char d : value)
        if (d >= '1' && d <= '8') c.category_numbers |= static_cast<uint8_t>(1u << (d - '1'));
      break;
    case Property::CategoryNames:
      c.has_category_names = true;
      for (std::string& n : c.category_names) set_unescaped(next_component(rest, ';'), n);
      break;
    default:
      break;
  }
}

void fail(ContactReader& r, int line, const char* what) {
  r.error = what;
  r.error_line = line;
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
    if (blank(line)) continue;
    std::string_view name, value;
    Params params;
    if (!split_content_line(line, name, params, value)) {
      fail(r, first, in_card ? "a line with no ':' between property name and value" : "text outside a card");
      return ReadStep::Malformed;
    }
    Property property = property_of(trim_blanks(name));
    if (property == Property::Begin) {
      if (in_card) {
        fail(r, first, "BEGIN inside a card that has no END:VCARD yet");
        return ReadStep::Malformed;
      }
      if (!equals_nocase(trim_blanks(value), "VCARD")) {
        fail(r, first, "BEGIN of something that is not a vCard");
        return ReadStep::Malformed;
      }
      in_card = true;
      c.line = first;
      version = Version::V30;
      continue;
    }
    if (!in_card) {
      fail(r, first, property == Property::End ? "END:VCARD without BEGIN:VCARD" : "text outside a card");
      return ReadStep::Malformed;
    }
    if (property == Property::End) {
      if (!has_label || !c.addresses.empty()) return ReadStep::Contact;
      ContactAddress a;
      address_from_label(r.label, a);
      c.addresses.push_back(std::move(a));
      return ReadStep::Contact;
    }
    if (property == Property::Version) {
      std::string_view v = trim_blanks(value);
      version = v == "2.1" ? Version::V21 : v == "4.0" ? Version::V40 : Version::V30;
      continue;
    }
    add_property(r, property, params, value, c, has_label);
  }
  if (in_card) {
    fail(r, c.line, "the card begun here has no END:VCARD");
    return ReadStep::Malformed;
  }
  return ReadStep::End;
}
