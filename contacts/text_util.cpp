#include "contacts/text_util.h"

#include <cstring>

bool equals_nocase(std::string_view text, const char* upper) {
  size_t n = std::strlen(upper);
  return text.size() == n && starts_nocase(text, upper);
}

bool starts_nocase(std::string_view text, const char* upper) {
  size_t n = std::strlen(upper);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

std::string_view trim_blanks(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return text.substr(b, e - b);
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
