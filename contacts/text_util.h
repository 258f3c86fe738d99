// Small helpers over UTF-8 text that the readers and the mapping share.
#ifndef QUORBEL_CONTACTS_TEXT_UTIL_H
#define QUORBEL_CONTACTS_TEXT_UTIL_H

#include <cstddef>
#include <string>
#include <string_view>

// ASCII letters compared without case; `upper` is written in capitals.
inline bool starts_nocase_n(std::string_view text, const char* upper, size_t n) {
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}
inline bool equals_nocase_n(std::string_view text, const char* upper, size_t n) {
  return text.size() == n && starts_nocase_n(text, upper, n);
}
// For literals: the length is known without counting.
template <size_t N>
inline bool equals_nocase(std::string_view text, const char (&upper)[N]) {
  return equals_nocase_n(text, upper, N - 1);
}
template <size_t N>
inline bool starts_nocase(std::string_view text, const char (&upper)[N]) {
  return starts_nocase_n(text, upper, N - 1);
}

inline std::string_view trim_blanks(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return text.substr(b, e - b);
}

// The next piece of `rest` up to `separator` (or the end); `rest` moves past
// it. Returns false when `rest` was used up before.
bool next_piece(std::string_view& rest, std::string_view separator, std::string_view& piece);

#endif  // QUORBEL_CONTACTS_TEXT_UTIL_H
