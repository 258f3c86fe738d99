// UTF-8 text into the list's character set, code page 437 (platform/cp437.h):
// a character the code page lacks is transliterated (l for the Polish
// barred l, "oe" for the ligature, ? when nothing fits) and counted.
#ifndef QUORBEL_CONTACTS_TRANSLITERATE_H
#define QUORBEL_CONTACTS_TRANSLITERATE_H

#include <string>
#include <string_view>

// Appends UTF-8 text as code page 437 bytes and gives the number of
// characters that had to be transliterated. Line breaks and tabs become
// one blank each (a CR LF pair one blank); invisible format characters
// (zero-width space, byte-order mark) are dropped, neither counted.
// When `replaced` is given, the characters transliterated are appended
// to it as they were (UTF-8), for the report.
int transliterate_to_pc(std::string_view utf8, std::string& out, std::string* replaced = nullptr);

#endif  // QUORBEL_CONTACTS_TRANSLITERATE_H
