/*
 * Turns a property's raw value into plain text: quoted-printable becomes bytes and then UTF-8,
 * while backslash escapes are resolved in a separate pass that callers run on components already
 * split.
 */
#include "contacts/vcard_values.h"

#include <cstring>

#include "contacts/charset.h"

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void decode_quoted_printable(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=' && i + 2 < text.size()) {
      // Both digits are checked before either is consumed: "=C3" gives 12 * 16 + 3 = 195, but
      // "=4G" copies the '=' and goes on at '4'.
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

void append_quoted_printable_text(std::string_view value, std::string_view charset, std::string& bytes,
                                  std::string& utf8) {
  // The whole value is decoded before conversion, since one character may span several escapes, as
  // "=C3=A9" does in UTF-8.
  decode_quoted_printable(value, bytes);
  append_from_charset(bytes, charset, utf8);
}

void append_unescaped(std::string_view text, std::string& out) {
  const char* at = text.data();
  const char* end = at + text.size();
  for (;;) {
    const char* escape = at < end ? static_cast<const char*>(std::memchr(at, '\\', static_cast<size_t>(end - at))) : nullptr;
    if (escape == nullptr || escape + 1 == end) {
      out.append(at, static_cast<size_t>(end - at));
      return;
    }
    out.append(at, static_cast<size_t>(escape - at));
    char next = escape[1];
    if (next == 'n' || next == 'N')
      out.push_back('\n');
    else if (next == ',' || next == ';' || next == '\\' || next == ':' || next == '"')
      out.push_back(next);
    else
      out.append(escape, 2);
    // Skipping both characters keeps the second backslash of a pair from starting another escape.
    at = escape + 2;
  }
}

std::string_view unescaped_text(Contact& c, std::string_view raw) {
  std::string& s = owned_text(c);
  append_unescaped(raw, s);
  return s;
}
