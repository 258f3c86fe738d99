// vCard's third stage: a property's value decoded (quoted-printable, as 2.1
// writes it) and taken apart into its components (a structured value's
// fields, split at ';', and a list's items, split at ','), each unescaped
// ("\n", "\,", "\;", "\\").
#ifndef QUORBEL_CONTACTS_VCARD_VALUES_H
#define QUORBEL_CONTACTS_VCARD_VALUES_H

#include <cstring>
#include <string>
#include <string_view>

#include "contacts/contact.h"

// Quoted-printable into bytes: "=3D" is "=", an "=" without two hex digits
// after it stands for itself.
void decode_quoted_printable(std::string_view text, std::string& out);

// A quoted-printable value as UTF-8, appended to `utf8`: decoded into
// `bytes`, then taken from its CHARSET (append_from_charset; without one,
// UTF-8 when the bytes are that, else Windows-1252). What the reader makes
// of such a value, and what a 2.1 card's conversion writes of it.
void append_quoted_printable_text(std::string_view value, std::string_view charset, std::string& bytes,
                                  std::string& utf8);

// The raw next component of a value, up to a separator that no backslash
// escapes; `rest` moves past it, and is null after the last. `escaped`
// tells whether it holds an escape at all, from the same pass.
struct VcardComponent {
  std::string_view raw;
  bool escaped;
};
// Inline: every component of every structured value goes through it.
inline VcardComponent next_component(std::string_view& rest, char separator) {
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
  VcardComponent c{std::string_view(begin, static_cast<size_t>(at - begin)), escaped};
  rest = at < end ? std::string_view(at + 1, static_cast<size_t>(end - at - 1)) : std::string_view();
  return c;
}

// Appends the text unescaped. A backslash before any other character, and
// one at the very end, stand for themselves.
void append_unescaped(std::string_view text, std::string& out);

// The text of a raw value or component: the raw text itself when it needs
// no unescaping and is `stable` (it lies in the file's text, which outlives
// the contact), else unescaped into text the contact owns.
// Inline: every value goes through one.
std::string_view unescaped_text(Contact& contact, std::string_view raw);
inline std::string_view text_of(Contact& contact, std::string_view raw, bool stable) {
  bool plain = stable && (raw.empty() || std::memchr(raw.data(), '\\', raw.size()) == nullptr);
  return plain ? raw : unescaped_text(contact, raw);
}
inline std::string_view text_of(Contact& contact, VcardComponent component, bool stable) {
  return stable && !component.escaped ? component.raw : unescaped_text(contact, component.raw);
}

#endif  // QUORBEL_CONTACTS_VCARD_VALUES_H
