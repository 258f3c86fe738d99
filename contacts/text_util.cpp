#include "contacts/text_util.h"

namespace {

// Whether all eight bytes of a word are printable ASCII. A borrow or carry
// between bytes comes only from a byte that is not, which is caught itself,
// so the answer for the whole word is exact.
inline bool printable_word(uint64_t w) {
  return ((w | (w - 0x2020202020202020ull) | (w + 0x0101010101010101ull)) & 0x8080808080808080ull) == 0;
}

}  // namespace

// Whole words only: the last one overlaps the one before, and a short text
// is read as two overlapping halves with letters standing in for the rest.
bool printable_ascii(std::string_view s) {
  const char* at = s.data();
  size_t n = s.size();
  uint64_t w;
  if (n >= 8) {
    for (; n > 8; at += 8, n -= 8) {
      std::memcpy(&w, at, 8);
      if (!printable_word(w)) return false;
    }
    std::memcpy(&w, at + n - 8, 8);
    return printable_word(w);
  }
  w = 0x4141414141414141ull;
  if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, at, 4);
    std::memcpy(&b, at + n - 4, 4);
    w = a | static_cast<uint64_t>(b) << 32;
  } else if (n >= 2) {
    uint16_t a, b;
    std::memcpy(&a, at, 2);
    std::memcpy(&b, at + n - 2, 2);
    w = (w & ~0xFFFFFFFFull) | a | static_cast<uint64_t>(b) << 16;
  } else if (n == 1) {
    w = (w & ~0xFFull) | static_cast<unsigned char>(at[0]);
  }
  return printable_word(w);
}

bool next_piece(std::string_view& rest, std::string_view separator, std::string_view& piece) {
  if (rest.data() == nullptr) return false;
  size_t at = rest.find(separator);
  if (at == std::string_view::npos) {
    piece = rest;
    rest = std::string_view();
  } else {
    piece = rest.substr(0, at);
    rest = rest.substr(at + separator.size());
    // An empty rest after a separator is still one more (empty) piece.
    if (rest.data() == nullptr) rest = std::string_view("", 0);
  }
  return true;
}
