// Text between Unicode and the list's character set, code page 437.
//
// Every byte 0x01 to 0xFF of a record field stands for one character (its
// PC glyph, platform/cp437.h), so a field goes out as UTF-8 and comes back
// byte for byte. A character the code page lacks is transliterated (l for
// the Polish barred l, "oe" for the ligature, ? when nothing fits) and
// counted.
#ifndef QUORBEL_CONTACTS_PC_TEXT_H
#define QUORBEL_CONTACTS_PC_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

// The code page 437 byte of a character, or -1 when the code page lacks it.
// Byte 0 is never given: it ends a field.
int pc_byte(char32_t code);

// Appends UTF-8 text as code page 437 bytes and gives the number of
// characters that had to be transliterated. Line breaks and tabs become
// one blank each (a CR LF pair one blank); invisible format characters
// (zero-width space, byte-order mark) are dropped, neither counted.
// When `replaced` is given, the characters transliterated are appended
// to it as they were (UTF-8), for the report.
int append_pc_text(std::string_view utf8, std::string& out, std::string* replaced = nullptr);

// The characters of a field (its bytes up to the first 0 or its width)
// appended as UTF-8, each byte as its glyph.
void append_field_utf8(const char* field, size_t width, std::string& out);

// One byte's glyph as UTF-8: appended, or written at `out` (at most three
// bytes), giving how many.
void append_glyph(unsigned char byte, std::string& out);
size_t put_glyph(unsigned char byte, char* out);

// The number of characters in a field: up to its first 0 byte, at most width.
size_t field_length(const char* field, size_t width);

#endif  // QUORBEL_CONTACTS_PC_TEXT_H
