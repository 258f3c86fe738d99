#include "sync/card_merge.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "contacts/contact_writer.h"
#include "platform/text.h"

namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// One content line of a card: where its bytes lie (line ends and
// continuation lines included), its name without the group, its
// parameters and its value, unfolded but still escaped.
struct CardLine {
  size_t begin = 0, end = 0;
  std::string name;    // in capitals
  std::string head;    // everything before the ':' that starts the value, group and parameters included
  std::string value;
};

std::vector<CardLine> card_lines(std::string_view card) {
  std::vector<CardLine> lines;
  size_t at = 0;
  while (at < card.size()) {
    CardLine line;
    line.begin = at;
    std::string logical;
    for (;;) {
      size_t nl = card.find('\n', at);
      size_t stop = nl == std::string_view::npos ? card.size() : nl;
      size_t text_end = stop;
      while (text_end > at && card[text_end - 1] == '\r') --text_end;
      size_t from = at;
      if (!logical.empty() || at != line.begin) ++from;  // the blank that begins a continuation
      if (from < text_end) logical.append(card.substr(from, text_end - from));
      at = nl == std::string_view::npos ? card.size() : nl + 1;
      if (at >= card.size() || (card[at] != ' ' && card[at] != '\t')) break;
    }
    line.end = at;
    // The value starts at the first ':' outside double quotes.
    bool quoted = false;
    size_t colon = std::string::npos;
    for (size_t i = 0; i < logical.size(); ++i) {
      if (logical[i] == '"') quoted = !quoted;
      if (logical[i] == ':' && !quoted) {
        colon = i;
        break;
      }
    }
    line.head = logical.substr(0, colon == std::string::npos ? logical.size() : colon);
    if (colon != std::string::npos) line.value = logical.substr(colon + 1);
    size_t name_end = line.head.find(';');
    std::string name = line.head.substr(0, name_end);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(dot + 1);
    line.name = upper(trimmed(name));
    lines.push_back(std::move(line));
  }
  return lines;
}

// A structured value's parts, split at the separators no backslash escapes.
std::vector<std::string> split_escaped(const std::string& value, char separator) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      parts.back().append(value, i, 2);
      ++i;
    } else if (value[i] == separator) {
      parts.emplace_back();
    } else {
      parts.back().push_back(value[i]);
    }
  }
  return parts;
}

std::string join(const std::vector<std::string>& parts, char separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.push_back(separator);
    out.append(parts[i]);
  }
  return out;
}

template <size_t N>
std::string text_of(const char (&field)[N]) {
  std::string out;
  append_vcard_text(field, N, out);
  return out;
}

template <size_t N>
bool differs(const char (&a)[N], const char (&b)[N]) {
  return std::memcmp(a, b, N) != 0;
}

std::string folded(const std::string& head, const std::string& value) {
  std::string out;
  append_folded_line(head + ":" + value, out);
  return out;
}

// Which of several properties of a name the record stands for, as the
// mapping chooses: the preferred one, else the first home one (or cell one
// for `second_type`), else the first.
int chosen(const std::vector<CardLine>& lines, const char* name, const char* second_type) {
  int first = -1, home = -1, second = -1, preferred = -1, best = 1 << 30;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].name != name) continue;
    std::string params = upper(lines[i].head);
    if (first < 0) first = static_cast<int>(i);
    int pref = 0;
    size_t p = params.find("PREF=");
    if (p != std::string::npos) pref = std::atoi(params.c_str() + p + 5);
    else if (params.find("PREF") != std::string::npos) pref = 1;
    if (pref > 0 && pref < best) {
      best = pref;
      preferred = static_cast<int>(i);
    }
    if (home < 0 && params.find("HOME") != std::string::npos) home = static_cast<int>(i);
    if (second_type && second < 0 && params.find(second_type) != std::string::npos) second = static_cast<int>(i);
  }
  if (preferred >= 0) return preferred;
  if (home >= 0) return home;
  if (second >= 0) return second;
  return first;
}

// The lines of a card as the writer makes it for the record alone, by name.
std::vector<CardLine> fresh_lines(const AddressRecord& now, const CategoryTable& table, std::string& text) {
  std::vector<const AddressRecord*> one{&now};
  write_vcards(one, table, false, text);
  return card_lines(text);
}

const CardLine* find_line(const std::vector<CardLine>& lines, const char* name) {
  for (const CardLine& l : lines)
    if (l.name == name) return &l;
  return nullptr;
}

}  // namespace

std::string card_uid(std::string_view card) {
  for (const CardLine& l : card_lines(card)) {
    if (l.name != "UID") continue;
    std::string uid;
    for (size_t i = 0; i < l.value.size(); ++i) {
      if (l.value[i] == '\\' && i + 1 < l.value.size()) {
        ++i;
        uid.push_back(l.value[i] == 'n' || l.value[i] == 'N' ? '\n' : l.value[i]);
      } else {
        uid.push_back(l.value[i]);
      }
    }
    return std::string(trimmed(uid));
  }
  return std::string();
}

std::string card_of_record(const AddressRecord& record, const CategoryTable& table, const std::string& uid) {
  std::string text;
  std::vector<CardLine> lines = fresh_lines(record, table, text);
  std::string out;
  for (const CardLine& l : lines) {
    if (l.name == "X-QUORBEL-CATEGORY-NAMES") continue;
    out.append(text, l.begin, l.end - l.begin);
    if (l.name == "VERSION") {
      std::string escaped;
      for (char c : uid) {
        if (c == '\\' || c == ',' || c == ';') escaped.push_back('\\');
        escaped.push_back(c);
      }
      append_folded_line("UID:" + escaped, out);
    }
  }
  return out;
}

std::string merge_record_into_card(std::string_view card, const AddressRecord& base, const AddressRecord& now,
                                   const CategoryTable& table) {
  std::vector<CardLine> lines = card_lines(card);
  std::string fresh_text;
  std::vector<CardLine> fresh = fresh_lines(now, table, fresh_text);
  // What takes each old line's place ("" drops it), and what is added
  // before END.
  std::vector<std::string> replaced(lines.size());
  std::vector<bool> touched(lines.size(), false);
  std::string added;
  auto replace = [&](int i, const std::string& with) {
    touched[i] = true;
    replaced[i] = with;
  };
  auto add_fresh = [&](const char* name) {
    if (const CardLine* f = find_line(fresh, name)) added.append(fresh_text, f->begin, f->end - f->begin);
  };

  // The name: only the parts that changed, FN made again from them.
  bool name_changed = differs(base.last_name, now.last_name) || differs(base.first_name, now.first_name) ||
                      differs(base.middle_name, now.middle_name);
  if (name_changed) {
    int n = chosen(lines, "N", nullptr);
    if (n < 0) {
      add_fresh("N");
    } else {
      std::vector<std::string> parts = split_escaped(lines[n].value, ';');
      parts.resize(std::max<size_t>(parts.size(), 5));
      if (differs(base.last_name, now.last_name)) parts[0] = text_of(now.last_name);
      if (differs(base.first_name, now.first_name)) parts[1] = text_of(now.first_name);
      if (differs(base.middle_name, now.middle_name)) parts[2] = text_of(now.middle_name);
      replace(n, folded(lines[n].head, join(parts, ';')));
    }
    int fn = chosen(lines, "FN", nullptr);
    const CardLine* f = find_line(fresh, "FN");
    if (fn >= 0 && f) replace(fn, folded(lines[fn].head, f->value));
    else if (f) add_fresh("FN");
  }

  // The chosen address: street, city, region and postcode, each only when changed.
  bool address_changed = differs(base.address, now.address) || differs(base.city, now.city) ||
                         differs(base.state, now.state) || differs(base.zip_code, now.zip_code);
  if (address_changed) {
    int a = chosen(lines, "ADR", nullptr);
    if (a < 0) {
      add_fresh("ADR");
    } else {
      std::vector<std::string> parts = split_escaped(lines[a].value, ';');
      parts.resize(std::max<size_t>(parts.size(), 7));
      if (differs(base.address, now.address)) parts[2] = text_of(now.address);
      if (differs(base.city, now.city)) parts[3] = text_of(now.city);
      if (differs(base.state, now.state)) parts[4] = text_of(now.state);
      if (differs(base.zip_code, now.zip_code)) parts[5] = text_of(now.zip_code);
      bool empty = true;
      for (const std::string& p : parts) empty = empty && p.empty();
      replace(a, empty ? std::string() : folded(lines[a].head, join(parts, ';')));
    }
  }

  if (differs(base.phone_number, now.phone_number)) {
    int t = chosen(lines, "TEL", "CELL");
    std::string number = text_of(now.phone_number);
    if (t < 0) {
      add_fresh("TEL");
    } else if (number.empty()) {
      replace(t, "");
    } else {
      bool uri = lines[t].value.compare(0, 4, "tel:") == 0;
      replace(t, folded(lines[t].head, uri ? "tel:" + number : number));
    }
  }

  if (differs(base.birthday, now.birthday)) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].name == "BDAY" || lines[i].name == "X-QUORBEL-BIRTHDAY") replace(static_cast<int>(i), "");
    add_fresh("BDAY");
    add_fresh("X-QUORBEL-BIRTHDAY");
  }

  if (differs(base.notes, now.notes)) {
    int n = chosen(lines, "NOTE", nullptr);
    std::string note = text_of(now.notes);
    if (n < 0) add_fresh("NOTE");
    else replace(n, note.empty() ? std::string() : folded(lines[n].head, note));
  }

  if (base.categories != now.categories) {
    // The card's own names stay but those of the categories the record
    // left; those it joined are added.
    int c = chosen(lines, "CATEGORIES", nullptr);
    std::vector<std::string> names;
    if (c >= 0)
      for (std::string& n : split_escaped(lines[c].value, ','))
        if (!n.empty()) names.push_back(std::move(n));
    for (int k = 0; k < kCategoryCount; ++k) {
      uint8_t bit = static_cast<uint8_t>(1u << k);
      if (((base.categories ^ now.categories) & bit) == 0 || table.names[k][0] == 0) continue;
      std::string name = text_of(table.names[k]);
      std::vector<std::string> kept;
      for (std::string& n : names)
        if (!equals_ascii_nocase(n, name)) kept.push_back(std::move(n));
      names = std::move(kept);
      if (now.categories & bit) names.push_back(name);
    }
    std::string value = join(names, ',');
    if (c >= 0) replace(c, value.empty() ? std::string() : folded(lines[c].head, value));
    else if (!value.empty()) append_folded_line("CATEGORIES:" + value, added);
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].name == "X-QUORBEL-CATEGORIES") replace(static_cast<int>(i), "");
    add_fresh("X-QUORBEL-CATEGORIES");
  }

  std::string out;
  out.reserve(card.size() + added.size() + 64);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].name == "END" && !added.empty()) {
      out.append(added);
      added.clear();
    }
    if (touched[i]) out.append(replaced[i]);
    else out.append(card.substr(lines[i].begin, lines[i].end - lines[i].begin));
  }
  return out;
}
