// Code page 437: the glyph of every byte as a Unicode code point.
#ifndef QUORBEL_PLATFORM_CP437_H
#define QUORBEL_PLATFORM_CP437_H

#include <cstdint>
#include <string>
#include <string_view>

// Byte 0 shows as a blank; 0x01 to 0x1F and 0x7F as their PC glyphs.
extern const char32_t kCp437Glyphs[256];

// The byte whose glyph is `code`, or -1 when no byte has it.
int cp437_from_unicode(char32_t code);

// A printed text of code page 437 as UTF-8, for a printer that sets text
// itself: the bytes under 0x80 (ASCII, line ends, form feeds) as they are,
// each byte above as its glyph.
std::string cp437_print_text_as_utf8(std::string_view pc_text);

#endif  // QUORBEL_PLATFORM_CP437_H
