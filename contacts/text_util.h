// Small helpers over UTF-8 text that the readers and the mapping share.
// Letter case is ASCII's alone (platform/text.h): the formats' own words
// (property names, column names, parameters) are ASCII.
#ifndef QUORBEL_CONTACTS_TEXT_UTIL_H
#define QUORBEL_CONTACTS_TEXT_UTIL_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/text.h"

// Whether text begins with `prefix`, ASCII letter case aside.
inline bool starts_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_ascii_nocase(text.substr(0, prefix.size()), prefix);
}

inline std::string_view trim_blanks(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return text.substr(b, e - b);
}

inline bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Whether every byte is printable ASCII (0x20 to 0x7E), which code page 437
// holds as it is. Inline: every field of every record is asked.
inline bool printable_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

// The next piece of `rest` up to `separator` (or the end); `rest` moves past
// it. Returns false when `rest` was used up before.
bool next_piece(std::string_view& rest, std::string_view separator, std::string_view& piece);
// The same up to one character, inline: a parameter's list of types.
inline bool next_piece(std::string_view& rest, char separator, std::string_view& piece) {
  if (rest.data() == nullptr) return false;
  size_t at = rest.find(separator);
  piece = rest.substr(0, at);
  // An empty rest after a separator is still one more (empty) piece.
  rest = at == std::string_view::npos ? std::string_view() : std::string_view(rest.data() + at + 1, rest.size() - at - 1);
  return true;
}

// Whether a spreadsheet would take a CSV cell of this text for a formula
// (=, @, a + or - not followed by a number alone, a leading tab or carriage
// return), or whether it begins with the ' that guards one. Quorbel's CSV
// writes such a cell after a ', as spreadsheet users do by hand, and its
// reader takes the ' off again: a phone number such as +1 555-0100 stays as
// it is, and the round trip gives every cell back byte for byte.
bool needs_formula_guard(std::string_view text);

#endif  // QUORBEL_CONTACTS_TEXT_UTIL_H
