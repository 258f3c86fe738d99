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

bool needs_formula_guard(std::string_view text) {
  if (text.empty()) return false;
  char first = text[0];
  if (first == '=' || first == '@' || first == '\t' || first == '\r' || first == '\'') return true;
  if (first != '+' && first != '-') return false;
  // A number, a phone number or a date stays: digits, blanks and - ( ) . /.
  for (char c : text.substr(1))
    if (!((c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '(' || c == ')' || c == '.' || c == '/')) return true;
  return false;
}
