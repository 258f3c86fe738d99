#include "contacts/text_util.h"

bool printable_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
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
