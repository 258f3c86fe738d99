#include "contacts/card.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "contacts/charset.h"
#include "contacts/contact_writer.h"
#include "contacts/reader_state.h"
#include "contacts/text_util.h"
#include "contacts/vcard_values.h"

namespace {

// Splits "group.NAME;params:value"; false when no ':' ends the name and its
// parameters (a ':' inside a quoted parameter value does not).
bool split_line(std::string_view line, CardProperty& p) {
  size_t at = 0, name_start = 0;
  while (at < line.size() && line[at] != ';' && line[at] != ':') {
    if (line[at] == '.') name_start = at + 1;
    ++at;
  }
  if (at == line.size()) return false;
  p.group.assign(name_start > 0 ? line.substr(0, name_start - 1) : std::string_view());
  p.name.assign(trim_blanks(line.substr(name_start, at - name_start)));
  p.params.clear();
  if (line[at] == ';') {
    size_t start = ++at;
    bool quoted = false;
    while (at < line.size() && (quoted || line[at] != ':')) {
      if (line[at] == '"') quoted = !quoted;
      ++at;
    }
    if (at == line.size()) return false;
    p.params.assign(line.substr(start, at - start));
  }
  p.value.assign(line.substr(at + 1));
  return true;
}

// The parameters one by one, split at ';' outside quotes.
std::vector<std::string_view> param_pieces(std::string_view params) {
  std::vector<std::string_view> pieces;
  if (params.empty()) return pieces;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i <= params.size(); ++i) {
    if (i == params.size() || (!quoted && params[i] == ';')) {
      pieces.push_back(params.substr(start, i - start));
      start = i + 1;
    } else if (params[i] == '"') {
      quoted = !quoted;
    }
  }
  return pieces;
}

bool is_binary_property(std::string_view name) {
  return equals_ascii_nocase(name, "PHOTO") || equals_ascii_nocase(name, "LOGO") ||
         equals_ascii_nocase(name, "SOUND") || equals_ascii_nocase(name, "KEY");
}

// The parameters as the reader takes them (vcard_lines.h); the views they
// hold (charset, omit_year) point into `line`.
VcardParams params_as_read(const CardProperty& property, std::string& line) {
  line = property.name;
  if (!property.params.empty()) line.append(";").append(property.params);
  line.append(":");
  VcardParams params;
  std::string_view name, value;
  const char* end = take_property_name(line, name);
  if (end != nullptr) split_params(line, end, params, value);
  return params;
}

// What a property's value is to the escaping that 3.0 and 4.0 give text
// and 2.1 does not. In 2.1 a ',' or a '\' stands for itself, a ';'
// separates the components of a structured value (and "\;" is a ';' inside
// a component), and a quoted-printable value may hold line breaks. In 3.0
// and 4.0 a text value escapes ',' ';' '\' and line breaks, a structured
// one keeping its separating ';' and a list its separating ','. Only the
// properties below are known to hold text in every version; any other
// (X- ones, binary values, URIs, dates, a TEL's number, where a ','
// may be a dialling pause) goes as it is but for its line breaks, since an
// escape there could change what it says. A "\;" stays one escaped ';' in
// every kind: writers that escape ';' do it in any value, and the reader
// takes it so.
enum class TextKind : uint8_t { Other, Text, Structured, List };

TextKind text_kind(std::string_view name) {
  static constexpr struct {
    const char* name;
    TextKind kind;
  } kKinds[] = {
      {"ADR", TextKind::Structured}, {"CATEGORIES", TextKind::List}, {"EMAIL", TextKind::Text},
      {"FN", TextKind::Text},        {"LABEL", TextKind::Text},      {"MAILER", TextKind::Text},
      {"N", TextKind::Structured},   {"NICKNAME", TextKind::List},   {"NOTE", TextKind::Text},
      {"ORG", TextKind::Structured}, {"ROLE", TextKind::Text},       {"TITLE", TextKind::Text},
  };
  for (const auto& k : kKinds)
    if (equals_ascii_nocase(name, k.name)) return k.kind;
  return TextKind::Other;
}

// A decoded value in 3.0's escaping: every line break as "\n", and, for a
// 2.1 value of a known kind, what text escapes (see TextKind).
void append_as_30_text(std::string_view text, TextKind kind, std::string& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.append("\\n");
    } else if (kind == TextKind::Other) {
      out.push_back(c);
    } else if (c == '\\') {
      bool semicolon = i + 1 < text.size() && text[i + 1] == ';';
      out.append(semicolon ? "\\;" : "\\\\");
      if (semicolon) ++i;
    } else if ((c == ',' && kind != TextKind::List) || (c == ';' && kind != TextKind::Structured)) {
      out.push_back('\\');
      out.push_back(c);
    } else {
      out.push_back(c);
    }
  }
}

// How a property goes out: its parameters in 3.0's or 4.0's form, and its
// value decoded from 2.1's encodings.
struct OutProperty {
  std::string params;
  std::string value;
};

OutProperty converted(const CardProperty& p, VcardVersion from, bool v4) {
  OutProperty out;
  std::string types, media;
  bool base64 = false;
  // 4.0 says a preference with PREF=1, 2.1 and 3.0 with the type PREF.
  bool preferred = false;
  auto add_types = [&](std::string_view list) {
    std::string_view rest = list, type;
    while (next_piece(rest, ',', type)) {
      if (equals_ascii_nocase(trim_blanks(type), "PREF")) {
        preferred = true;
        continue;
      }
      if (!types.empty()) types.push_back(',');
      types.append(type);
    }
  };
  auto add_param = [&out](std::string_view piece) {
    if (!out.params.empty()) out.params.push_back(';');
    out.params.append(piece);
  };
  // A 4.0 TEL as a tel: URI goes to 3.0 as the number it holds.
  const bool tel_uri = !v4 && equals_ascii_nocase(p.name, "TEL") && starts_nocase(trim_blanks(p.value), "tel:");
  for (std::string_view piece : param_pieces(p.params)) {
    std::string_view t = trim_blanks(piece);
    size_t eq = t.find('=');
    std::string_view name = eq == std::string_view::npos ? std::string_view() : trim_blanks(t.substr(0, eq));
    std::string_view value = eq == std::string_view::npos ? t : trim_blanks(t.substr(eq + 1));
    // 4.0's TYPE="work,voice" is the list TYPE=work,voice; in 3.0 the
    // quotes would make it one type of that name.
    if (equals_ascii_nocase(name, "TYPE") && value.size() >= 2 && value.front() == '"' && value.back() == '"' &&
        value.substr(1, value.size() - 2).find_first_of(":;\"") == std::string_view::npos)
      value = value.substr(1, value.size() - 2);
    if (tel_uri && equals_ascii_nocase(name, "VALUE") && equals_ascii_nocase(value, "uri")) continue;
    bool encoding = equals_ascii_nocase(name, "ENCODING") || (name.empty() && from == VcardVersion::V21);
    if ((encoding || name.empty()) && equals_ascii_nocase(value, "QUOTED-PRINTABLE")) {
      // the value is decoded below
    } else if (encoding && (equals_ascii_nocase(value, "BASE64") || equals_ascii_nocase(value, "B"))) {
      base64 = true;
    } else if (encoding && (equals_ascii_nocase(value, "8BIT") || equals_ascii_nocase(value, "7BIT"))) {
    } else if (equals_ascii_nocase(name, "CHARSET")) {
      // the value is UTF-8 below
    } else if (name.empty() && from == VcardVersion::V21) {
      add_types(value);
    } else if (base64 && v4 && equals_ascii_nocase(name, "TYPE") && is_binary_property(p.name) && media.empty()) {
      media.assign(value);
    } else if (equals_ascii_nocase(name, "TYPE") && !value.empty() && value.front() != '"') {
      add_types(value);
    } else if (equals_ascii_nocase(name, "PREF") && !v4) {
      preferred = preferred || value == "1";
    } else {
      add_param(piece);
    }
  }
  if (preferred && !v4) types.append(types.empty() ? "pref" : ",pref");
  if (!types.empty()) {
    // 2.1's PHOTO;JPEG is a media type in 4.0's data: URI
    if (base64 && v4 && is_binary_property(p.name) && media.empty() && types.find(',') == std::string::npos)
      media = types;
    else
      add_param("TYPE=" + types);
  }
  if (preferred && v4) add_param("PREF=1");
  std::string value;
  if (p.rewritten) {
    value = p.value;
  } else {
    // The value as the reader takes it: a quoted-printable one decoded and
    // taken from its charset; any other is the file's text, which the
    // import made UTF-8 (a card that came from elsewhere may hold other
    // bytes: they are taken from its CHARSET).
    std::string line, bytes, utf8;
    const VcardParams read = params_as_read(p, line);
    std::string_view text = p.value;
    if (read.quoted_printable) {
      append_quoted_printable_text(p.value, read.charset, bytes, utf8);
      text = utf8;
    } else if (!is_utf8(text)) {
      append_from_charset(p.value, read.charset, utf8);
      text = utf8;
    }
    value.reserve(text.size());
    append_as_30_text(text, from == VcardVersion::V21 ? text_kind(p.name) : TextKind::Other, value);
  }
  if (tel_uri) {
    // "tel:+1-418-656-9254;ext=102" as "+1-418-656-9254 ext. 102".
    const std::string uri(trim_blanks(value).substr(4));
    std::string number = uri.substr(0, uri.find(';'));
    const size_t ext = uri.find(";ext=");
    if (ext != std::string::npos) number += " ext. " + uri.substr(ext + 5, uri.find(';', ext + 5) - (ext + 5));
    value = number;
  }
  if (base64) {
    // Folded base64 may hold blanks; a 2.1 photo ends in an empty line.
    std::string compact;
    for (char c : value)
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') compact.push_back(c);
    if (v4) {
      std::string type = ascii_lowered(media);
      if (type.empty()) type = "application/octet-stream";
      if (type.find('/') == std::string::npos) type = "image/" + type;
      value = "data:" + type + ";base64," + compact;
    } else {
      add_param("ENCODING=b");
      value = compact;
    }
  }
  out.value = std::move(value);
  return out;
}

}  // namespace

bool parse_card(std::string_view text, Card& card, std::string& error) {
  card = Card{};
  // A property a line at most: the vector grows once.
  card.properties.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
  ContactReader reader;
  begin_text(reader, text);
  bool in_card = false;
  int first = 0;
  std::string_view line;
  for (;;) {
    const char* start = reader.at;
    if (!next_content_line(reader, card.version, first, line)) break;
    if (trim_blanks(line).empty()) continue;
    CardProperty p;
    if (!split_line(line, p)) {
      if (!in_card) continue;
      error = "line " + std::to_string(first) + ": no ':' between property name and value";
      return false;
    }
    if (equals_ascii_nocase(p.name, "BEGIN")) {
      if (in_card) {
        error = "line " + std::to_string(first) + ": BEGIN inside a card";
        return false;
      }
      in_card = equals_ascii_nocase(trim_blanks(p.value), "VCARD");
      continue;
    }
    if (!in_card) continue;
    if (equals_ascii_nocase(p.name, "END")) return true;
    if (equals_ascii_nocase(p.name, "VERSION")) {
      std::string_view v = trim_blanks(p.value);
      card.version = v == "2.1" ? VcardVersion::V21 : v == "4.0" ? VcardVersion::V40 : VcardVersion::V30;
      continue;
    }
    p.raw.assign(start, static_cast<size_t>(reader.at - start));
    card.properties.push_back(std::move(p));
  }
  error = in_card ? "the card has no END:VCARD" : "no BEGIN:VCARD";
  return false;
}

void remove_card_param(CardProperty& property, std::string_view name) {
  std::string kept;
  bool removed = false;
  for (std::string_view piece : param_pieces(property.params)) {
    std::string_view key = trim_blanks(piece.substr(0, piece.find('=')));
    if (equals_ascii_nocase(key, name)) {
      removed = true;
      continue;
    }
    if (!kept.empty()) kept.push_back(';');
    kept.append(piece);
  }
  if (removed) property.params = kept;
}

std::string card_param(const CardProperty& property, std::string_view name) {
  for (std::string_view piece : param_pieces(property.params)) {
    size_t eq = piece.find('=');
    if (eq == std::string_view::npos || !equals_ascii_nocase(trim_blanks(piece.substr(0, eq)), name)) continue;
    std::string_view value = trim_blanks(piece.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return std::string(value);
  }
  return "";
}

CardProperty* find_card_property(Card& card, std::string_view name) {
  for (CardProperty& p : card.properties)
    if (equals_ascii_nocase(p.name, name)) return &p;
  return nullptr;
}

const CardProperty* find_card_property(const Card& card, std::string_view name) {
  return find_card_property(const_cast<Card&>(card), name);
}

std::string card_uid(const Card& card) {
  const CardProperty* p = find_card_property(card, "UID");
  if (p == nullptr) return std::string();
  std::string uid;
  append_unescaped(trim_blanks(card_value_text(*p, card.version)), uid);
  return std::string(trim_blanks(uid));
}

void set_card_uid(Card& card, std::string_view uid) {
  CardProperty* p = find_card_property(card, "UID");
  if (p == nullptr) {
    card.properties.push_back(CardProperty{});
    p = &card.properties.back();
    p->name = "UID";
  }
  p->params.clear();
  p->value = escape_card_text(uid);
  p->rewritten = true;
}

std::string card_text_without_uid(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool dropping = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(at, end - at);
    at = end;
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      if (!dropping) out.append(line);
      continue;
    }
    std::string_view name;
    dropping = take_property_name(line, name) != nullptr && equals_ascii_nocase(name, "UID");
    if (!dropping) out.append(line);
  }
  return out;
}

VcardParams card_params(const CardProperty& property) {
  std::string line;
  VcardParams params = params_as_read(property, line);
  params.charset = std::string_view();  // it pointed into `line`
  params.omit_year = std::string_view();
  return params;
}

std::string card_value_text(const CardProperty& property, VcardVersion version) {
  if (property.rewritten) return property.value;
  return converted(property, version, false).value;
}

namespace {

// Whether a physical line continues the one before in the middle of a
// UTF-8 character (a blank or tab, then a byte that only follows another),
// as some writers fold at 75 octets wherever that falls. Readers that
// decode before they unfold cannot read it: such a property is folded anew.
bool folded_inside_character(std::string_view line) {
  return line.size() >= 2 && (line[0] == ' ' || line[0] == '\t') &&
         (static_cast<unsigned char>(line[1]) & 0xC0) == 0x80;
}

// Whether `raw` is whole lines each ending in CR LF and at most 75 octets
// long, the first not a continuation and no fold inside a character.
bool well_formed_lines(std::string_view raw) {
  if (raw.empty() || raw[0] == ' ' || raw[0] == '\t') return false;
  for (size_t at = 0; at < raw.size();) {
    size_t end = raw.find('\n', at);
    if (end == std::string_view::npos || end == at || raw[end - 1] != '\r' || end - 1 - at > 75) return false;
    std::string_view line(raw.data() + at, end - 1 - at);
    if (line.find('\r') != std::string_view::npos || folded_inside_character(line)) return false;
    at = end + 1;
  }
  return true;
}

}  // namespace

std::string card_text(const Card& card, bool v4, std::string_view uid) {
  std::string out = v4 ? "BEGIN:VCARD\r\nVERSION:4.0\r\n" : "BEGIN:VCARD\r\nVERSION:3.0\r\n";
  bool has_uid = !card_uid(card).empty();
  std::string line;
  const bool same_version = card.version == (v4 ? VcardVersion::V40 : VcardVersion::V30);
  for (const CardProperty& p : card.properties) {
    if (equals_ascii_nocase(p.name, "UID") && !has_uid) continue;  // an empty one: the given UID stands for it
    if (same_version && !p.rewritten && well_formed_lines(p.raw)) {
      out.append(p.raw);
      continue;
    }
    line.clear();
    if (!p.group.empty()) line.append(p.group).push_back('.');
    line.append(p.name);
    OutProperty o;
    if (!same_version) {
      o = converted(p, card.version, v4);
    } else {
      o.params = p.params;
      o.value = p.value;
    }
    if (!o.params.empty()) line.append(";").append(o.params);
    line.append(":").append(o.value);
    append_folded_line(line, out);
  }
  if (!has_uid) append_property_line("UID:", uid, out);
  out.append("END:VCARD\r\n");
  return out;
}

namespace {

// Whether `line` begins with the property `name` followed by ':' or ';'
// (letter case aside, no group).
bool starts_property(std::string_view line, std::string_view name) {
  return line.size() > name.size() && equals_ascii_nocase(line.substr(0, name.size()), name) &&
         (line[name.size()] == ':' || line[name.size()] == ';');
}

}  // namespace

bool append_card_as_is(std::string_view raw, bool v4, std::string_view last_lines, std::string_view uid,
                       std::string& out) {
  constexpr std::string_view kEnd = "END:VCARD\r\n";
  const std::string_view head = v4 ? "BEGIN:VCARD\r\nVERSION:4.0\r\n" : "BEGIN:VCARD\r\nVERSION:3.0\r\n";
  if (raw.size() < head.size() + kEnd.size() || raw.substr(0, head.size()) != head ||
      raw.substr(raw.size() - kEnd.size()) != kEnd)
    return false;
  bool has_uid = false, n = false, fn = false;
  const std::string_view body = raw.substr(head.size(), raw.size() - head.size() - kEnd.size());
  bool open_property = false;  // a line without its ':' yet, which only a fold may finish
  for (size_t at = 0; at < body.size();) {
    size_t end = body.find('\n', at);
    if (end == std::string_view::npos || end == at || body[end - 1] != '\r') return false;
    std::string_view line = body.substr(at, end - 1 - at);
    at = end + 1;
    if (line.empty() || line.size() > 75 || line.find('\r') != std::string_view::npos) return false;
    if (line[0] == ' ' || line[0] == '\t') {
      if (folded_inside_character(line)) return false;
      if (line.find(':') != std::string_view::npos) open_property = false;
      continue;
    }
    if (open_property) return false;
    const size_t colon = line.find(':');
    open_property = colon == std::string_view::npos;
    // Only names that begin with one of these letters matter here.
    switch (ascii_upper(line[0])) {
      case 'X':
        if (line.size() >= 9 && equals_ascii_nocase(line.substr(0, 9), "X-QUORBEL")) return false;
        break;
      case 'B':
      case 'E':
      case 'V':
        if (starts_property(line, "BEGIN") || starts_property(line, "END") || starts_property(line, "VERSION"))
          return false;
        break;
      case 'U':
        if (starts_property(line, "UID")) {
          // A UID with an empty value is no UID: the whole path gives it one.
          if (colon == std::string_view::npos || trim_blanks(line.substr(colon + 1)).empty()) return false;
          has_uid = true;
        }
        break;
      case 'N':
        n = n || starts_property(line, "N");
        break;
      case 'F':
        fn = fn || starts_property(line, "FN");
        break;
      default:
        break;
    }
  }
  if (open_property || !n || !fn) return false;
  out.append(raw.substr(0, raw.size() - kEnd.size()));
  out.append(last_lines);
  if (!has_uid) append_property_line("UID:", uid, out);
  out.append(kEnd);
  return true;
}

void append_escaped_card_text(std::string_view text, std::string& out) {
  // The bytes a text value escapes, one bit each.
  static constexpr auto kEscaped = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {'\\', ',', ';', '\r', '\n'}) t[c] = true;
    return t;
  }();
  size_t plain_from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (!kEscaped[static_cast<unsigned char>(c)]) continue;
    out.append(text.data() + plain_from, i - plain_from);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.append("\\n", 2);
    } else {
      out.push_back('\\');
      out.push_back(c);
    }
    plain_from = i + 1;
  }
  out.append(text.data() + plain_from, text.size() - plain_from);
}

std::string escape_card_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped_card_text(text, out);
  return out;
}
