// Code page 437, the list's character set: the glyph of every byte as a
// Unicode code point, and the conversions between a field's bytes and the
// UTF-8 of their glyphs. Every byte 0x01 to 0xFF stands for one character,
// so a field goes out as UTF-8 and comes back byte for byte.
#ifndef QUORBEL_PLATFORM_CP437_H
#define QUORBEL_PLATFORM_CP437_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Byte 0 shows as a blank; 0x01 to 0x1F and 0x7F as their PC glyphs.
extern const char32_t kCp437Glyphs[256];

// The byte whose glyph is `code`, or -1 when no byte has it. Byte 0 is
// never given: it shares the blank with 0x20, and it ends a field.
int cp437_from_unicode(char32_t code);

// A printed text of code page 437 as UTF-8, for a printer that sets text
// itself: the bytes under 0x80 (ASCII, line ends, form feeds) as they are,
// each byte above as its glyph.
std::string cp437_print_text_as_utf8(std::string_view pc_text);

// One byte's glyph as UTF-8: written at `out` (room for four bytes),
// giving how many (at most three), or appended.
size_t put_glyph(unsigned char byte, char* out);
void append_glyph(unsigned char byte, std::string& out);

// The number of characters in a field: up to its first 0 byte, at most width.
size_t field_length(const char* field, size_t width);

// The characters of a field (its bytes up to the first 0 or its width)
// appended as UTF-8, each byte as its glyph.
void append_field_utf8(const char* field, size_t width, std::string& out);

#endif  // QUORBEL_PLATFORM_CP437_H
