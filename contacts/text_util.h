// Small helpers over UTF-8 text that the readers and the mapping share.
#ifndef QUORBEL_CONTACTS_TEXT_UTIL_H
#define QUORBEL_CONTACTS_TEXT_UTIL_H

#include <string>
#include <string_view>

// ASCII letters compared without case; `upper` is written in capitals.
bool equals_nocase(std::string_view text, const char* upper);
bool starts_nocase(std::string_view text, const char* upper);
std::string_view trim_blanks(std::string_view text);
// The next piece of `rest` up to `separator` (or the end); `rest` moves past
// it. Returns false when `rest` was used up before.
bool next_piece(std::string_view& rest, std::string_view separator, std::string_view& piece);

#endif  // QUORBEL_CONTACTS_TEXT_UTIL_H
