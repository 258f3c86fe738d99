#include "contacts/text_util.h"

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
