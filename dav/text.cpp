/*
 * Makes text fit for a reader or a wire format. visible and display_text walk their input one
 * UTF-8 sequence at a time through utf8_sequence and ask hidden which characters to replace:
 * visible spells them out as escapes, display_text puts a '?'. The other functions stand alone:
 * XML escaping, sizes in words, and a bounded copy into a caller's buffer.
 */
#include "dav/text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace dav {

namespace {

// The length of the valid UTF-8 sequence at the start of `s` and its code
// point, or 0: overlong forms, surrogates and points past U+10FFFF are not
// valid.
size_t utf8_sequence(std::string_view s, char32_t& point) {
  // Reads s[0] at once, so `s` must not be empty; both callers loop while bytes remain.
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(0);
  size_t length;
  char32_t min;
  if (lead < 0x80) {
    point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // Each branch keeps the lead byte's payload bits and the smallest point that needs this
    // length. E0 80 AF decodes to 0x2F, below 0x800, and so is refused as overlong.
    length = 2, point = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, point = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, point = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    point = (point << 6) | (byte(i) & 0x3F);
  }
  if (point < min || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  return length;
}

// Characters that change what a terminal shows without being seen: the
// controls, and the ones that reorder text around them.
bool hidden(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029 || c == 0x200E || c == 0x200F ||
         c == 0x061C;
}

}  // namespace

std::string visible(std::string_view text, size_t limit) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    // Tested before a character is added, so the result can pass `limit` by one escape: at 9 bytes
    // of 10, U+202E adds 8 more. Text that ends just as the limit is reached gets no dots.
    if (out.size() >= limit) {
      out += "...";
      break;
    }
    char32_t c = 0;
    size_t n = utf8_sequence(text.substr(i), c);
    char escape[16];
    if (n == 0) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text[i]));
      out += escape;
      // Step one byte, not a whole sequence, so that a valid character right after a bad byte is
      // still found.
      ++i;
      continue;
    }
    if (c == '\\') {
      // Doubled, so that a backslash in the input cannot be mistaken for the start of an escape.
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x80 && hidden(c)) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
      out += escape;
    } else if (hidden(c)) {
      std::snprintf(escape, sizeof escape, "\\u{%04X}", static_cast<unsigned>(c));
      out += escape;
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::string display_text(std::string_view text, size_t limit) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    char32_t c = 0;
    size_t n = utf8_sequence(text.substr(i), c);
    size_t take = n == 0 ? 1 : n;
    bool keep = n != 0 && !hidden(c);
    // Tested before appending, so the result stays within `limit`: "ab" plus a two-byte character
    // does not fit in 3 and gives "ab".
    if (out.size() + (keep ? n : 1) > limit) break;
    if (keep) {
      out.append(text.substr(i, n));
    } else {
      out += '?';
    }
    i += take;
  }
  return out;
}

std::string xml_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string size_text(unsigned long long bytes) {
  char text[64];
  // Units are used for exact multiples, so nothing is rounded: 1536 stays "1536 bytes". MiB goes
  // first because its multiples are KiB multiples too.
  if (bytes >= (1ULL << 20) && bytes % (1ULL << 20) == 0) {
    std::snprintf(text, sizeof text, "%llu MiB", bytes >> 20);
  } else if (bytes >= (1ULL << 10) && bytes % (1ULL << 10) == 0) {
    std::snprintf(text, sizeof text, "%llu KiB", bytes >> 10);
  } else {
    std::snprintf(text, sizeof text, "%llu bytes", bytes);
  }
  return text;
}

void copy_message(char* out, size_t size, std::string_view text) {
  // With no room even for the terminator, return before size - 1 wraps around.
  if (size == 0) return;
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  // Back off to the start of a character rather than leave half of one.
  if (n < text.size()) {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

}  // namespace dav
