/*
 * Turns a parsed card into text for people to read: labelled lines for a listing, or single values
 * such as phones, e-mails and the full name. A value is decoded with the card's version, then
 * split or unescaped, then rid of control characters, in that order, so that escaped separators
 * and line breaks are told from real ones. Labels that apply to a whole group are gathered in a
 * first pass over the card, as they may stand before or after the property they name. The card is
 * only read, and properties with nothing to show are left out.
 */
#include "contacts/card_view.h"

#include <cstring>
#include <map>
#include <string_view>

#include "contacts/text_util.h"
#include "contacts/vcard_values.h"
#include "platform/text.h"

namespace {

// Text without control characters: a tab or a line end would break the
// lines of a listing or a query's columns.
std::string plain(std::string_view text) {
  std::string out;
  // The cast keeps bytes from 0x80 up out of the test where char is signed; without it every UTF-8
  // letter would turn into blanks.
  for (char c : text) out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c);
  return std::string(trim_blanks(out));
}

// A value's components (split at `separator`, unescaped), decoded.
std::vector<std::string> components(const CardProperty& p, VcardVersion version, char separator) {
  std::string text = card_value_text(p, version);
  // The views in `rest` and `c` point into `text`, which must stay alive and unchanged until the
  // loop ends.
  std::string_view rest = text;
  std::vector<std::string> parts;
  // A null view marks the end, not an empty one: an empty last component still counts, and an
  // empty value still enters the loop.
  while (rest.data() != nullptr) {
    VcardComponent c = next_component(rest, separator);
    std::string part;
    // Unescaping comes after the split, so an escaped separator stays inside its part:
    // "O\;Neil;Pat" gives "O;Neil" and "Pat". The parts may still hold line breaks; callers pass
    // them through plain() or join().
    append_unescaped(c.raw, part);
    parts.push_back(part);
  }
  return parts;
}

// The text of a value: unescaped, its lines apart.
std::vector<std::string> value_lines(const CardProperty& p, VcardVersion version) {
  std::string text;
  append_unescaped(card_value_text(p, version), text);
  std::vector<std::string> lines;
  size_t start = 0;
  // Runs one step past the end so that the last line, which no line break follows, is taken too.
  // Lines that are blank once cleaned are dropped, so "a\n\nb" gives two lines.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\n') continue;
    std::string line = plain(std::string_view(text).substr(start, i - start));
    if (!line.empty()) lines.push_back(line);
    start = i + 1;
  }
  return lines;
}

// Appends a cleaned part to the line. An empty part adds nothing, not even the separator, and the
// first part gets none before it, so callers can pass missing values without checking.
void join(std::string& line, std::string_view part, const char* between) {
  std::string p = plain(part);
  if (p.empty()) return;
  if (!line.empty()) line += between;
  line += p;
}

// The types of the parameters (TYPE=WORK,pref; 2.1's bare WORK; PREF=1),
// in plain words, those that say nothing (voice, internet) left out.
std::string type_words(const CardProperty& p) {
  static const std::map<std::string, const char*> words = {
      {"home", "home"}, {"work", "work"},   {"cell", "mobile"}, {"mobile", "mobile"}, {"fax", "fax"},
      {"pager", "pager"}, {"main", "main"}, {"other", "other"}, {"pref", "preferred"}, {"iphone", "iPhone"},
      {"text", "text"}, {"video", "video"}, {"textphone", "textphone"}, {"car", "car"}, {"postal", "postal"},
      {"parcel", "parcel"}, {"dom", "domestic"}, {"intl", "international"}, {"x-other", "other"},
  };
  std::vector<std::string> found;
  // Looks a word up without regard to case and keeps its plain form once: CELL and MOBILE together
  // give a single "mobile". Words the table lacks, the empty one among them, are dropped here.
  auto add = [&](std::string_view word) {
    auto w = words.find(ascii_lowered(trim_blanks(word)));
    if (w == words.end()) return;
    for (const std::string& f : found)
      if (f == w->second) return;
    found.push_back(w->second);
  };
  std::string_view params = p.params;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i <= params.size(); ++i) {
    // A ';' inside quotes belongs to the parameter's value and must not end the piece.
    if (i < params.size() && params[i] == '"') quoted = !quoted;
    if (i < params.size() && (quoted || params[i] != ';')) continue;
    std::string_view piece = trim_blanks(params.substr(start, i - start));
    start = i + 1;
    size_t equals = piece.find('=');
    if (equals == std::string_view::npos) {
      add(piece);
      continue;
    }
    std::string_view key = piece.substr(0, equals), value = piece.substr(equals + 1);
    // The number is not looked at: PREF=2 reads as preferred just as PREF=1 does.
    if (equals_ascii_nocase(key, "PREF")) {
      add("pref");
    } else if (equals_ascii_nocase(key, "TYPE")) {
      std::string list(value);
      // Quotes become commas, so a quoted list splits like a bare one: "work,cell" in quotes turns
      // into ,work,cell, and the empty ends find no word in the table.
      for (char& c : list)
        if (c == '"') c = ',';
      size_t from = 0;
      for (size_t k = 0; k <= list.size(); ++k) {
        if (k < list.size() && list[k] != ',') continue;
        add(std::string_view(list).substr(from, k - from));
        from = k + 1;
      }
    }
  }
  std::string out;
  for (const std::string& f : found) join(out, f, ", ");
  return out;
}

// Apple's label of a group: "_$!<HomePage>!$_" as "home page", another as it is.
std::string apple_label(const CardProperty& p, VcardVersion version) {
  std::vector<std::string> lines = value_lines(p, version);
  if (lines.empty()) return "";
  std::string text = lines[0];
  // The markers take four characters at each end, so a text must be longer than eight to hold a
  // label between them.
  if (text.size() > 8 && text.compare(0, 4, "_$!<") == 0 && text.compare(text.size() - 4, 4, ">!$_") == 0) {
    std::string inner = text.substr(4, text.size() - 8), out;
    for (char c : inner) {
      // A capital starts a new word, except at the very beginning, where a blank would lead the
      // label.
      if (c >= 'A' && c <= 'Z' && !out.empty()) out.push_back(' ');
      out.push_back(ascii_lower(c));
    }
    return out;
  }
  return text;
}

struct Name {
  const char* property;
  const char* label;
};

// Names are compared without regard to case. A property missing here is still shown, under a label
// made from its name.
const Name kNames[] = {
    {"FN", "Name"},          {"NICKNAME", "Nickname"},         {"ORG", "Organisation"}, {"TITLE", "Job title"},
    {"ROLE", "Role"},        {"TEL", "Phone"},                 {"EMAIL", "E-mail"},     {"ADR", "Address"},
    {"LABEL", "Address label"}, {"URL", "Web site"},           {"BDAY", "Birthday"},    {"ANNIVERSARY", "Anniversary"},
    {"NOTE", "Note"},        {"CATEGORIES", "Categories"},     {"UID", "UID"},          {"REV", "Last changed"},
    {"PRODID", "Written by"}, {"GENDER", "Gender"},            {"LANG", "Language"},    {"TZ", "Time zone"},
    {"GEO", "Location"},     {"IMPP", "Messaging"},            {"KIND", "Kind"},        {"SOURCE", "Source"},
    {"RELATED", "Related"},  {"MEMBER", "Member"},             {"PHOTO", "Photo"},      {"LOGO", "Logo"},
    {"SOUND", "Sound"},      {"KEY", "Key"},                   {"MAILER", "Mail program"}, {"SORT-STRING", "Sorted as"},
    {"CLASS", "Class"},      {"X-QUORBEL-BIRTHDAY", "Birthday as typed"},
    {"X-QUORBEL-CATEGORIES", "Category numbers"},             {"X-QUORBEL-CATEGORY-NAMES", "Category names"},
};

// A property's label: from the table, else its name in words
// ("X-SKYPE-USERNAME" is "Skype username").
std::string plain_label(std::string_view name) {
  for (const Name& n : kNames) {
    if (equals_ascii_nocase(name, n.property)) return n.label;
  }
  // Done only after the table was searched, as some of its entries begin with "X-" themselves.
  if (starts_nocase(name, "X-")) name.remove_prefix(2);
  std::string out;
  for (char c : name) out.push_back(c == '-' || c == '_' ? ' ' : ascii_lower(c));
  if (!out.empty()) out[0] = ascii_upper(out[0]);
  return out;
}

// These properties are shown as a web address or a size, never as their raw value.
bool is_binary(const CardProperty& p) {
  for (const char* name : {"PHOTO", "LOGO", "SOUND", "KEY"}) {
    if (equals_ascii_nocase(p.name, name)) return true;
  }
  return false;
}

// Exact below 2048 bytes, then rounded to the nearest KB: 2559 bytes give "2 KB", 2560 give "3
// KB".
std::string size_text(size_t bytes) {
  if (bytes < 2048) return std::to_string(bytes) + " bytes";
  return std::to_string((bytes + 512) / 1024) + " KB";
}

// Apple's labels by group ("item1"), lowercased.
using GroupLabels = std::map<std::string, std::string>;

// The key is lowercased, and property_type() lowercases its group before looking it up, so "Item1"
// and "item1" meet. If a group has two labels, the later one wins.
GroupLabels group_labels(const Card& card) {
  GroupLabels labels;
  for (const CardProperty& p : card.properties) {
    if (!p.group.empty() && equals_ascii_nocase(p.name, "X-ABLABEL"))
      labels[ascii_lowered(p.group)] = apple_label(p, card.version);
  }
  return labels;
}

// The property's types in words, with its group's label.
std::string property_type(const CardProperty& p, const GroupLabels& labels) {
  std::string type = type_words(p);
  if (p.group.empty()) return type;
  auto grouped = labels.find(ascii_lowered(p.group));
  // A label the types already contain is not repeated: TYPE=HOME with the label "_$!<Home>!$_"
  // stays "home". The comparison minds letter case.
  if (grouped != labels.end() && type.find(grouped->second) == std::string::npos) join(type, grouped->second, ", ");
  return type;
}

}  // namespace

std::vector<ShownProperty> shown_properties(const Card& card) {
  GroupLabels labels = group_labels(card);
  std::vector<ShownProperty> shown;
  for (const CardProperty& p : card.properties) {
    // A group's label is shown with the properties of that group; one without a group belongs to
    // nothing and is listed on its own.
    if (equals_ascii_nocase(p.name, "X-ABLABEL") && !p.group.empty()) continue;
    ShownProperty s;
    std::string type = property_type(p, labels);
    s.label = plain_label(p.name);
    // A CSV or abook column kept under its own name.
    if (equals_ascii_nocase(p.name, "X-QUORBEL-COLUMN")) {
      std::string column = plain(card_param(p, "X-NAME"));
      if (!column.empty()) s.label = column;
    }
    if (equals_ascii_nocase(p.name, "N")) {
      static const char* const parts[] = {"Last name", "First name", "Middle name", "Name prefix", "Name suffix"};
      std::vector<std::string> c = components(p, card.version, ';');
      // N gives one entry for each part that has text, and a part keeps its label when those
      // before it are empty: ";Ann" shows only "First name". Parts after the fifth are ignored.
      for (size_t k = 0; k < c.size() && k < 5; ++k) {
        std::string v = plain(c[k]);
        if (!v.empty()) shown.push_back(ShownProperty{parts[k], {v}});
      }
      continue;
    }
    if (equals_ascii_nocase(p.name, "ADR")) {
      // PO box, extended address, street; city, region, postcode; country.
      std::vector<std::string> c = components(p, card.version, ';');
      // A short address is filled up with empty parts, so the fixed positions below exist whatever
      // the card holds.
      c.resize(7);
      std::string street_lines;
      // Street first, then the extended address, then the PO box, unlike their order in the card.
      // A box that is only a number gets words: "5" becomes "PO Box 5".
      for (size_t k : {size_t{2}, size_t{1}, size_t{0}}) {
        std::string part = k == 0 && all_digits(trim_blanks(c[0])) ? "PO Box " + c[0] : c[k];
        // value_lines() undoes escapes, so the decoded part is escaped again before it goes in; a
        // street of several lines then gives a shown line for each.
        CardProperty written{"", "", "", escape_card_text(part), true, ""};
        for (const std::string& line : value_lines(written, card.version)) {
          s.lines.push_back(line);
        }
      }
      std::string city;
      // "Ogden", "UT" and "84401" give "Ogden, UT 84401"; without the city it is "UT 84401", with
      // no comma in front.
      join(city, c[3], "");
      join(city, c[4], ", ");
      join(city, c[5], " ");
      if (!city.empty()) s.lines.push_back(city);
      if (!plain(c[6]).empty()) s.lines.push_back(plain(c[6]));
    } else if (equals_ascii_nocase(p.name, "ORG")) {
      std::string line;
      for (const std::string& part : components(p, card.version, ';')) join(line, part, ", ");
      if (!line.empty()) s.lines.push_back(line);
    } else if (equals_ascii_nocase(p.name, "CATEGORIES") || equals_ascii_nocase(p.name, "NICKNAME")) {
      std::string line;
      for (const std::string& part : components(p, card.version, ',')) join(line, part, ", ");
      if (!line.empty()) s.lines.push_back(line);
    } else if (is_binary(p)) {
      std::string_view value = trim_blanks(p.value);
      if (starts_nocase(value, "http:") || starts_nocase(value, "https:")) {
        s.lines.push_back(plain(value));
      } else if (!value.empty()) {
        // Base64 holds 3 bytes in 4 characters.
        s.lines.push_back("(" + size_text(value.size() / 4 * 3) + ")");
      }
    } else {
      s.lines = value_lines(p, card.version);
    }
    if (s.lines.empty()) continue;
    // Added last, because the label may have been replaced by a column's name above: "Phone"
    // becomes "Phone (home, preferred)".
    if (!type.empty()) s.label += " (" + type + ")";
    shown.push_back(std::move(s));
  }
  return shown;
}

std::vector<CardEmail> card_emails(const Card& card) {
  GroupLabels labels = group_labels(card);
  std::vector<CardEmail> emails;
  for (const CardProperty& p : card.properties) {
    if (!equals_ascii_nocase(p.name, "EMAIL")) continue;
    std::vector<std::string> lines = value_lines(p, card.version);
    if (lines.empty()) continue;
    // Only the first line with text is the address; any further lines of the value are ignored.
    std::string address = lines[0];
    if (starts_nocase(address, "mailto:")) address.erase(0, 7);
    emails.push_back(CardEmail{address, property_type(p, labels)});
  }
  return emails;
}

// Gives an empty string both for a card without FN and for a blank FN; nothing is made up from N
// instead.
std::string card_full_name(const Card& card) {
  const CardProperty* fn = find_card_property(card, "FN");
  if (fn == nullptr) return "";
  std::vector<std::string> lines = value_lines(*fn, card.version);
  std::string name;
  for (const std::string& line : lines) join(name, line, " ");
  return name;
}

std::vector<CardPhone> card_phones(const Card& card) {
  GroupLabels labels = group_labels(card);
  std::vector<CardPhone> phones;
  for (const CardProperty& p : card.properties) {
    if (!equals_ascii_nocase(p.name, "TEL")) continue;
    std::vector<std::string> lines = value_lines(p, card.version);
    if (lines.empty()) continue;
    std::string number = lines[0];
    if (starts_nocase(number, "tel:")) {
      number.erase(0, 4);
      // Parameters of the URI go with the first ';', an extension too:
      // "tel:+1-418-656-9254;ext=102" gives "+1-418-656-9254". Without a ';' the whole number
      // stays. A number not written as a URI keeps its ';'.
      number = number.substr(0, number.find(';'));
    }
    phones.push_back(CardPhone{number, property_type(p, labels)});
  }
  return phones;
}

// Reads a single property of that name, even if the card has several. An absent one and a blank
// one both give an empty string.
std::string card_first_text(const Card& card, std::string_view name, const char* between) {
  const CardProperty* p = find_card_property(card, name);
  if (p == nullptr) return "";
  std::string text;
  for (const std::string& line : value_lines(*p, card.version)) join(text, line, between);
  return text;
}

std::vector<std::pair<std::string, std::string>> card_columns(const Card& card) {
  std::vector<std::pair<std::string, std::string>> columns;
  for (const CardProperty& p : card.properties) {
    if (!equals_ascii_nocase(p.name, "X-QUORBEL-COLUMN")) continue;
    std::string name = plain(card_param(p, "X-NAME")), value;
    for (const std::string& line : value_lines(p, card.version)) join(value, line, " ");
    // A column needs both a name and a value to be given. Columns of the same name stay separate
    // pairs, in the card's order.
    if (!name.empty() && !value.empty()) columns.emplace_back(name, value);
  }
  return columns;
}

// Splits at ';' whatever the property is, so a list with commas comes back as one part. Empty
// parts are kept to hold the positions, but none are added: "Doe;Ann" gives two, so check the size
// before indexing.
std::vector<std::string> card_components(const Card& card, std::string_view name) {
  const CardProperty* p = find_card_property(card, name);
  if (p == nullptr) return {};
  std::vector<std::string> parts = components(*p, card.version, ';');
  for (std::string& part : parts) part = plain(part);
  return parts;
}
