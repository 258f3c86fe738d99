#include "contacts/card_merge.h"

#include <algorithm>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "contacts/birthday.h"
#include "contacts/categories.h"
#include "contacts/contact.h"
#include "contacts/contact_writer.h"
#include "contacts/map_record.h"
#include "contacts/person_name.h"
#include "contacts/text_util.h"
#include "contacts/vcard_values.h"
#include "store/record_text.h"

namespace {

template <size_t N>
bool changed(const char (&base)[N], const char (&current)[N]) {
  return !same_field(base, current);
}

// A field as UTF-8, without the blanks it may end in.
template <size_t N>
std::string field_utf8(const char (&field)[N]) {
  std::string text = utf8_text(field_text(field));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A property's value in 3.0's escaping, its 2.1 encodings undone, ready to
// be written anew.
void make_rewritable(CardProperty& p, VcardVersion version) {
  if (p.rewritten) return;
  p.value = card_value_text(p, version);
  std::string kept;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i <= p.params.size(); ++i) {
    if (i < p.params.size() && p.params[i] == '"') quoted = !quoted;
    if (i < p.params.size() && (quoted || p.params[i] != ';')) continue;
    std::string_view piece = trim_blanks(std::string_view(p.params).substr(start, i - start));
    start = i + 1;
    bool drop = starts_nocase(piece, "ENCODING=") || starts_nocase(piece, "CHARSET=") ||
                equals_ascii_nocase(piece, "QUOTED-PRINTABLE") || equals_ascii_nocase(piece, "8BIT") ||
                starts_nocase(piece, "VALUE=");
    if (drop || piece.empty()) continue;
    if (!kept.empty()) kept.push_back(';');
    kept.append(piece);
  }
  p.params = kept;
  p.rewritten = true;
}

// The raw components of a structured value, split at ';' that no backslash
// escapes; at least `count` of them.
std::vector<std::string> components(const std::string& value, size_t count) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      parts.back().push_back(value[i]);
      parts.back().push_back(value[++i]);
    } else if (value[i] == ';') {
      parts.emplace_back();
    } else {
      parts.back().push_back(value[i]);
    }
  }
  while (parts.size() < count) parts.emplace_back();
  return parts;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.push_back(';');
    out.append(parts[i]);
  }
  return out;
}

CardProperty& add_property(Card& card, const char* name, const char* params) {
  card.properties.push_back(CardProperty{});
  CardProperty& p = card.properties.back();
  p.name = name;
  p.params = params;
  p.rewritten = true;
  return p;
}

// Removes the properties of that name from `from` on.
void remove_properties(Card& card, std::string_view name, size_t from = 0) {
  auto& all = card.properties;
  all.erase(std::remove_if(all.begin() + static_cast<long>(from), all.end(),
                           [&](const CardProperty& p) { return equals_ascii_nocase(p.name, name); }),
            all.end());
}

// Sets the one property of that name (the first; the others go), or adds it;
// an empty value removes them all.
void set_single(Card& card, const char* name, const std::string& escaped) {
  CardProperty* p = find_card_property(card, name);
  if (p == nullptr || escaped.empty()) {
    remove_properties(card, name);
    if (!escaped.empty()) add_property(card, name, "").value = escaped;
    return;
  }
  make_rewritable(*p, card.version);
  p->value = escaped;
  remove_properties(card, name, static_cast<size_t>(p - card.properties.data()) + 1);
}

// The index of the card's ADR or TEL that the record shows, by the import's
// rule; -1 when the card has none with a value.
long chosen(const Card& card, bool address) {
  std::vector<size_t> at;
  std::vector<ContactAddress> addresses;
  std::vector<ContactPhone> phones;
  for (size_t i = 0; i < card.properties.size(); ++i) {
    const CardProperty& p = card.properties[i];
    if (!equals_ascii_nocase(p.name, address ? "ADR" : "TEL")) continue;
    std::string text = card_value_text(p, card.version);
    bool empty = true;
    for (char c : text)
      if (c != ';' && c != ' ' && c != '\t') empty = false;
    if (empty) continue;
    VcardParams params = card_params(p);
    at.push_back(i);
    if (address) {
      ContactAddress a;
      a.preference = params.preference;
      a.home = params.home;
      addresses.push_back(a);
    } else {
      ContactPhone ph;
      ph.preference = params.preference;
      ph.home = params.home;
      ph.cell = params.cell;
      phones.push_back(ph);
    }
  }
  if (at.empty()) return -1;
  return static_cast<long>(at[address ? chosen_address(addresses) : chosen_phone(phones)]);
}

// The formatted name of a structured one (its components escaped as in
// N): prefix, given, additional names, family name and suffix, in that
// order, a blank between; a component's several values (split at ','), a
// blank between them too.
std::string formatted_name(const std::vector<std::string>& n) {
  std::string formatted, text;
  for (size_t k : {3, 1, 2, 0, 4}) {
    std::string_view rest = n[k];
    while (rest.data() != nullptr) {
      text.clear();
      append_unescaped(next_component(rest, ',').raw, text);
      std::string_view one = trim_blanks(text);
      if (one.empty()) continue;
      if (!formatted.empty()) formatted.push_back(' ');
      formatted.append(one);
    }
  }
  return formatted;
}

void merge_name(Card& card, const AddressRecord& base, const AddressRecord& r, int& written) {
  bool last = changed(base.last_name, r.last_name), first = changed(base.first_name, r.first_name),
       middle = changed(base.middle_name, r.middle_name);
  const bool renamed = last || first || middle;
  // vCard 3.0 asks for N and FN. A card without N had the record's names
  // read from its FN: all three make a new N.
  CardProperty* n = find_card_property(card, "N");
  if (n == nullptr) {
    n = &add_property(card, "N", "");
    n->value = ";;;;";
    last = first = middle = true;
  } else if (renamed) {
    // An N of blanks (a phone's company card, "N:;;;;") had them read from
    // FN as well: the parts the record did not change are FN's, split as
    // the import split it, so that a new last name does not blank the
    // first name everywhere the card goes.
    std::vector<std::string> now = components(card_value_text(*n, card.version), 5);
    const CardProperty* fn = find_card_property(card, "FN");
    if (fn != nullptr && trim_blanks(now[0]).empty() && trim_blanks(now[1]).empty() && trim_blanks(now[2]).empty()) {
      std::string family, given, middle_name;
      split_formatted_name(card_value_text(*fn, card.version), family, given, middle_name);
      make_rewritable(*n, card.version);
      std::vector<std::string> parts = components(n->value, 5);
      parts[0] = escape_card_text(family);
      parts[1] = escape_card_text(given);
      parts[2] = escape_card_text(middle_name);
      n->value = joined(parts);
    }
  }
  const bool has_formatted = find_card_property(card, "FN") != nullptr;
  if (!last && !first && !middle && has_formatted) return;
  std::vector<std::string> parts;
  if (last || first || middle) {
    make_rewritable(*n, card.version);
    parts = components(n->value, 5);
    if (last) parts[0] = escape_card_text(field_utf8(r.last_name));
    if (first) parts[1] = escape_card_text(field_utf8(r.first_name));
    if (middle) parts[2] = escape_card_text(field_utf8(r.middle_name));
    n->value = joined(parts);
  } else {
    parts = components(card_value_text(*n, card.version), 5);
  }
  // A new FN follows N: the card's own values of the parts the record did
  // not change. The card's FN stands while no name changed.
  if (renamed || !has_formatted) set_single(card, "FN", escape_card_text(formatted_name(parts)));
  written += last + first + middle;
}

void merge_address(Card& card, const AddressRecord& base, const AddressRecord& r, int& written) {
  bool street = changed(base.address, r.address), city = changed(base.city, r.city),
       region = changed(base.state, r.state), postcode = changed(base.zip_code, r.zip_code);
  if (!street && !city && !region && !postcode) return;
  long k = chosen(card, true);
  if (k < 0) {
    add_property(card, "ADR", "TYPE=HOME").value = ";;;;;;";
    k = static_cast<long>(card.properties.size() - 1);
    street = city = region = postcode = true;
  }
  CardProperty& adr = card.properties[static_cast<size_t>(k)];
  make_rewritable(adr, card.version);
  std::vector<std::string> parts = components(adr.value, 7);
  if (street) {
    parts[0].clear();
    parts[1].clear();
    parts[2] = escape_card_text(field_utf8(r.address));
  }
  if (city) parts[3] = escape_card_text(field_utf8(r.city));
  if (region) parts[4] = escape_card_text(field_utf8(r.state));
  if (postcode) parts[5] = escape_card_text(field_utf8(r.zip_code));
  adr.value = joined(parts);
  // 4.0's LABEL parameter is the address as printed: the old one no longer is.
  remove_card_param(adr, "LABEL");
  written += street + city + region + postcode;
}

void merge_phone(Card& card, const AddressRecord& base, const AddressRecord& r, int& written) {
  if (!changed(base.phone_number, r.phone_number)) return;
  ++written;
  std::string number = escape_card_text(field_utf8(r.phone_number));
  long k = chosen(card, false);
  if (k < 0) {
    if (!number.empty()) add_property(card, "TEL", "TYPE=HOME,VOICE").value = number;
    return;
  }
  if (number.empty()) {
    card.properties.erase(card.properties.begin() + k);
    return;
  }
  CardProperty& tel = card.properties[static_cast<size_t>(k)];
  make_rewritable(tel, card.version);  // a tel: URI's VALUE=uri goes: the number is text now
  tel.value = number;
}

void merge_birthday(Card& card, const AddressRecord& base, const AddressRecord& r, int& written) {
  if (!changed(base.birthday, r.birthday)) return;
  ++written;
  std::string typed = field_utf8(r.birthday);
  std::string date = birthday_is_date(typed) ? typed : us_order_date(typed);
  set_single(card, "BDAY", date);
  set_single(card, "X-QUORBEL-BIRTHDAY", date == typed ? std::string() : escape_card_text(typed));
}

void merge_categories(Card& card, const AddressRecord& base, const AddressRecord& r, const CategoryTable& table,
                      int& written) {
  if (base.categories == r.categories) return;
  ++written;
  // Each of the card's names stands for the slot the import filed it
  // under: it stays, in its whole spelling and its place, while the record
  // is in that category, and goes when the record left it. A name the list
  // files under no slot (a phone's own groups, one that found no slot)
  // stays. A category the card names nowhere is added by the list's name.
  std::vector<std::string> names;
  CategoryMask named = 0;
  std::string pc;
  for (const CardProperty& p : card.properties) {
    if (!equals_ascii_nocase(p.name, "CATEGORIES")) continue;
    std::string value = card_value_text(p, card.version);
    std::string_view rest = value;
    while (rest.data() != nullptr) {
      std::string raw(next_component(rest, ',').raw);
      std::string name;
      append_unescaped(raw, name);
      std::string_view trimmed = trim_blanks(name);
      if (trimmed.empty()) continue;
      std::optional<std::string_view> filed = filed_category_name(trimmed, pc);
      int k = filed ? named_category_slot(table, *filed) : -1;
      if (k >= 0 && (r.categories & (1u << k)) == 0) continue;
      if (k >= 0) named = static_cast<CategoryMask>(named | 1u << k);
      names.push_back(escape_card_text(trimmed));
    }
  }
  for (int k = 0; k < kCategoryCount; ++k)
    if ((r.categories & ~named & (1u << k)) != 0 && table.names[k][0] != 0)
      names.push_back(escape_card_text(utf8_text(field_text(table.names[k]))));
  std::string value;
  for (const std::string& n : names) {
    if (!value.empty()) value.push_back(',');
    value.append(n);
  }
  set_single(card, "CATEGORIES", value);
  std::string numbers;
  for (int k = 0; k < kCategoryCount; ++k)
    if ((r.categories & (1u << k)) != 0) numbers.push_back(static_cast<char>('1' + k));
  set_single(card, "X-QUORBEL-CATEGORIES", numbers);
}

}  // namespace

int merge_record_into_card(Card& card, const AddressRecord& base, const AddressRecord& current,
                           const CategoryTable& table) {
  int written = 0;
  merge_name(card, base, current, written);
  merge_address(card, base, current, written);
  merge_phone(card, base, current, written);
  merge_birthday(card, base, current, written);
  if (changed(base.notes, current.notes)) {
    ++written;
    set_single(card, "NOTE", escape_card_text(field_utf8(current.notes)));
  }
  merge_categories(card, base, current, table, written);
  return written;
}

namespace {

std::string category_numbers_value(const AddressRecord& record) {
  std::string numbers;
  for (int k = 0; k < kCategoryCount; ++k)
    if ((record.categories & (1u << k)) != 0) numbers.push_back(static_cast<char>('1' + k));
  return numbers;
}

std::string category_names_value(const CategoryTable& table) {
  std::string names;
  for (int k = 0; k < kCategoryCount; ++k) {
    if (k > 0) names.push_back(';');
    names.append(escape_card_text(utf8_text(field_text(table.names[k]))));
  }
  return names;
}

}  // namespace

void mark_quorbel_categories(Card& card, const AddressRecord& record, const CategoryTable& table, bool with_names) {
  set_single(card, "X-QUORBEL-CATEGORIES", category_numbers_value(record));
  if (with_names) set_single(card, "X-QUORBEL-CATEGORY-NAMES", category_names_value(table));
}

void append_quorbel_category_lines(const AddressRecord& record, const CategoryTable& table, bool with_names,
                                   std::string& out) {
  std::string numbers = category_numbers_value(record);
  if (!numbers.empty()) {
    out.append("X-QUORBEL-CATEGORIES:").append(numbers).append("\r\n");  // at most 8 digits: never folded
  }
  if (with_names) append_folded_line("X-QUORBEL-CATEGORY-NAMES:" + category_names_value(table), out);
}
