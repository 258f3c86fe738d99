// Code page 437: the glyph of every byte as a Unicode code point.
#ifndef QUORBEL_PLATFORM_CP437_H
#define QUORBEL_PLATFORM_CP437_H

#include <cstdint>

// Byte 0 shows as a blank; 0x01 to 0x1F and 0x7F as their PC glyphs.
extern const char32_t kCp437Glyphs[256];

// The byte whose glyph is `code`, or -1 when no byte has it.
int cp437_from_unicode(char32_t code);

#endif  // QUORBEL_PLATFORM_CP437_H
