// Letters of ASCII without case, and UTF-8 from code points: the two small
// text rules every layer uses, in one place. Neither looks at the locale.
#ifndef QUORBEL_PLATFORM_TEXT_H
#define QUORBEL_PLATFORM_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The text in small letters (ASCII letters only; every other byte as it is).
std::string ascii_lowered(std::string_view text);

// Whether a and b are the same, ASCII letter case aside. Inline: the
// readers ask it of every property and parameter name.
inline bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// A code point as UTF-8: written at `out` (room for four bytes), giving how
// many bytes, or appended.
size_t put_utf8(char32_t code, char* out);
void append_utf8(char32_t code, std::string& out);

// A 64-bit number as 16 small hex digits, appended; and read back from
// exactly 16 of them (false for anything else).
void append_hex64(uint64_t value, std::string& out);
// A number of at most `max_digits` decimal digits and nothing else; false
// for anything else (an empty text, a sign, a blank).
bool parse_decimal(std::string_view text, size_t max_digits, uint64_t& value);

// Bytes as two small hex digits each, written at `to` (room for 2 * size)
// or appended.
void put_hex_bytes(const void* bytes, size_t size, char* to);
void append_hex_bytes(const void* bytes, size_t size, std::string& out);
bool parse_hex64(std::string_view text, uint64_t& value);

// Text from outside (a file's name, a field, a category, a reader's
// message) as a terminal may be given it: every control character made
// visible, never sent raw. C0 characters become ^@ ... ^_ (ESC is ^[, as
// cat -v shows it), DEL ^?, the C1 characters U+0080 to U+009F <U+0080> ...,
// and a byte that is not part of UTF-8 \xNN. Everything else is kept.
std::string shown(std::string_view text);

#endif  // QUORBEL_PLATFORM_TEXT_H
