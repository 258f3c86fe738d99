#include "platform/text.h"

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

bool parse_hex64(std::string_view text, uint64_t& value) {
  if (text.size() != 16) return false;
  value = 0;
  for (char c : text) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    value = value << 4 | static_cast<uint64_t>(d);
  }
  return true;
}
