#include "platform/text.h"

#include <array>
#include <cstring>

std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

size_t put_utf8(char32_t code, char* out) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

void append_utf8(char32_t code, std::string& out) {
  char bytes[4];
  out.append(bytes, put_utf8(code, bytes));
}

void append_hex64(uint64_t value, std::string& out) {
  static const char kHex[] = "0123456789abcdef";
  char digits[16];
  for (int i = 15; i >= 0; --i, value >>= 4) digits[i] = kHex[value & 0xF];
  out.append(digits, 16);
}

namespace {

// The two digits of every byte, made once: a byte costs one load and one
// store rather than two shifts, two loads and two stores.
struct HexPairs {
  char pair[256][2];
  HexPairs() {
    static const char kHex[] = "0123456789abcdef";
    for (int b = 0; b < 256; ++b) {
      pair[b][0] = kHex[b >> 4];
      pair[b][1] = kHex[b & 15];
    }
  }
};
const HexPairs kHexPairs;

}  // namespace

void put_hex_bytes(const void* bytes, size_t size, char* to) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < size; ++i, to += 2) std::memcpy(to, kHexPairs.pair[p[i]], 2);
}

void append_hex_bytes(const void* bytes, size_t size, std::string& out) {
  const size_t at = out.size();
  out.resize(at + 2 * size);
  put_hex_bytes(bytes, size, &out[at]);
}

bool parse_decimal(std::string_view text, size_t max_digits, uint64_t& value) {
  if (text.empty() || text.size() > max_digits || max_digits > 19) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

bool parse_hex64(std::string_view text, uint64_t& value) {
  // Each byte's value as a lowercase hex digit, or 16 for none: a lookup,
  // not a branch on each digit's range (which the digits of a digest,
  // half letters, would mispredict one time in two).
  static constexpr auto kDigit = [] {
    std::array<uint8_t, 256> t{};
    for (auto& d : t) d = 16;
    for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) t[c] = static_cast<uint8_t>(c - 'a' + 10);
    return t;
  }();
  if (text.size() != 16) return false;
  uint64_t v = 0;
  unsigned bad = 0;
  for (char c : text) {
    uint8_t d = kDigit[static_cast<unsigned char>(c)];
    bad |= d;
    v = v << 4 | (d & 15u);
  }
  if ((bad & 16u) != 0) return false;
  value = v;
  return true;
}

namespace {

// The length of the UTF-8 sequence at text[i] and its code point, or 0
// when the bytes there are not one.
size_t utf8_at(std::string_view text, size_t i, char32_t& code) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b = byte(i);
  size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  if (b >= 0xF5 || n == 0 || i + n > text.size()) return 0;
  code = b & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and code points beyond Unicode.
  if ((n == 3 && code < 0x800) || (n == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return n;
}

}  // namespace

std::string shown(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7F) {
      out.push_back('^');
      out.push_back(b == 0x7F ? '?' : static_cast<char>(b + 0x40));
      ++i;
      continue;
    }
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    char32_t code = 0;
    size_t n = utf8_at(text, i, code);
    if (n == 0) {
      out.append("\\x").push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
      ++i;
    } else if (code < 0xA0) {
      out.append("<U+00").push_back(kHex[code >> 4]);
      out.push_back(kHex[code & 15]);
      out.push_back('>');
      i += n;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}
