#include "contacts/pc_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "contacts/charset.h"
#include "platform/cp437.h"

namespace {

// The glyphs of bytes 0x80 to 0xFF and 0x01 to 0x1F, 0x7F, sorted by code
// point, for a binary search; the glyphs of 0x20 to 0x7E are ASCII itself.
struct ReverseTable {
  std::pair<char32_t, unsigned char> entries[256];
  int count = 0;
  ReverseTable() {
    for (int b = 1; b < 256; ++b) {
      if (b >= 0x20 && b < 0x7F) continue;
      entries[count++] = {kCp437Glyphs[b], static_cast<unsigned char>(b)};
    }
    std::sort(entries, entries + count);
  }
};

const ReverseTable& reverse_table() {
  static const ReverseTable table;
  return table;
}

// The base letters of U+00C0 to U+00FF and of Latin Extended-A, U+0100 to
// U+017F, for the characters code page 437 lacks; two-letter forms below.
constexpr char kLatin1Letters[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
constexpr char kLatinExtendedA[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUu"
    "UuWwYyYZzZzZzs";

struct Spelling {
  char32_t code;
  const char* ascii;
};
// Sorted by code point.
constexpr Spelling kSpellings[] = {
    {0x00A4, "$"},  {0x00A6, "|"},  {0x00A8, "\""}, {0x00A9, "(c)"}, {0x00AE, "(R)"}, {0x00AF, "-"},   {0x00B3, "3"},
    {0x00B4, "'"},  {0x00B8, ","},  {0x00B9, "1"},  {0x00BE, "3/4"}, {0x00C6, "AE"},  {0x00D7, "x"},   {0x00DE, "Th"},
    {0x00E6, "ae"}, {0x00FE, "th"}, {0x0132, "IJ"}, {0x0133, "ij"},  {0x0152, "OE"},  {0x0153, "oe"},  {0x0218, "S"},
    {0x0219, "s"},  {0x021A, "T"},  {0x021B, "t"},  {0x02BC, "'"},   {0x02C6, "^"},   {0x02DC, "~"},   {0x2010, "-"},
    {0x2011, "-"},  {0x2012, "-"},  {0x2013, "-"},  {0x2014, "-"},   {0x2015, "-"},   {0x2018, "'"},   {0x2019, "'"},
    {0x201A, "'"},  {0x201B, "'"},  {0x201C, "\""}, {0x201D, "\""},  {0x201E, "\""},  {0x2026, "..."}, {0x2032, "'"},
    {0x2033, "\""}, {0x2039, "<"},  {0x203A, ">"},  {0x2044, "/"},   {0x20AC, "EUR"}, {0x2116, "No"},  {0x2122, "TM"},
    {0x2212, "-"},
};

const char* spelling_of(char32_t code, char* one) {
  // Latin-1's letters and Latin Extended-A: a spelling of their own, else
  // one letter.
  if (code >= 0x00C0 && code <= 0x017F) {
    for (const Spelling& s : kSpellings)
      if (s.code == code) return s.ascii;
    one[0] = code <= 0x00FF ? kLatin1Letters[code - 0x00C0] : kLatinExtendedA[code - 0x0100];
    one[1] = 0;
    return one;
  }
  const Spelling* end = kSpellings + sizeof kSpellings / sizeof kSpellings[0];
  const Spelling* s = std::lower_bound(kSpellings, end, code, [](const Spelling& a, char32_t c) { return a.code < c; });
  if (s != end && s->code == code) return s->ascii;
  if ((code >= 0x2000 && code <= 0x200A) || code == 0x202F || code == 0x205F || code == 0x3000) return " ";
  return "?";
}

bool invisible(char32_t code) {
  return code == 0xFEFF || (code >= 0x200B && code <= 0x200D) || code == 0x2060 || code == 0x00AD;
}

}  // namespace

int pc_byte(char32_t code) {
  if (code >= 0x20 && code < 0x7F) return static_cast<int>(code);
  const ReverseTable& t = reverse_table();
  const auto* end = t.entries + t.count;
  const auto* e = std::lower_bound(t.entries, end, code,
                                   [](const std::pair<char32_t, unsigned char>& a, char32_t c) { return a.first < c; });
  if (e != end && e->first == code) return e->second;
  return -1;
}

int append_pc_text(std::string_view utf8, std::string& out, std::string* replaced) {
  int count = 0;
  const char* at = utf8.data();
  const char* end = at + utf8.size();
  while (at < end) {
    unsigned char c = static_cast<unsigned char>(*at);
    if (c >= 0x20 && c < 0x7F) {
      // Plain ASCII: find the end of the run eight bytes at a time (a byte
      // of 0x80 or more, below 0x20 or 0x7F stops it), then copy it at once.
      const char* run = at;
      while (end - at >= 8) {
        uint64_t w;
        std::memcpy(&w, at, 8);
        // A borrow or carry from the byte below may stop the run early; the
        // byte loop after it decides exactly.
        uint64_t stop = (w | (w - 0x2020202020202020ull) | (w + 0x0101010101010101ull)) & 0x8080808080808080ull;
        if (stop != 0) break;
        at += 8;
      }
      while (at < end && static_cast<unsigned char>(*at) >= 0x20 && static_cast<unsigned char>(*at) < 0x7F) ++at;
      out.append(run, at - run);
      continue;
    }
    const char* start = at;
    char32_t code = next_code_point(at, end);
    if (code == '\r' || code == '\n' || code == '\t' || code == '\v' || code == '\f') {
      if (code == '\r' && at < end && *at == '\n') ++at;
      out.push_back(' ');
      continue;
    }
    if (invisible(code)) continue;
    int b = pc_byte(code);
    if (b > 0) {
      out.push_back(static_cast<char>(b));
      continue;
    }
    char one[2];
    // A combining accent after its letter: the letter alone is the nearest.
    if (!(code >= 0x0300 && code <= 0x036F)) out.append(spelling_of(code, one));
    ++count;
    if (replaced != nullptr) replaced->append(start, at - start);
  }
  return count;
}

namespace {

// The glyphs of all 256 bytes as UTF-8, made once: at most three bytes each.
struct GlyphTable {
  char utf8[256][4];
  unsigned char length[256];
  GlyphTable() {
    for (int b = 0; b < 256; ++b) {
      std::string one;
      append_utf8(kCp437Glyphs[b], one);
      length[b] = static_cast<unsigned char>(one.size());
      std::memcpy(utf8[b], one.data(), one.size());
    }
  }
};

const GlyphTable& glyph_table() {
  static const GlyphTable table;
  return table;
}

}  // namespace

size_t put_glyph(unsigned char byte, char* out) {
  const GlyphTable& t = glyph_table();
  std::memcpy(out, t.utf8[byte], 4);
  return t.length[byte];
}

void append_glyph(unsigned char byte, std::string& out) {
  const GlyphTable& t = glyph_table();
  out.append(t.utf8[byte], t.length[byte]);
}

void append_field_utf8(const char* field, size_t width, std::string& out) {
  size_t n = field_length(field, width);
  size_t run = 0;
  for (size_t i = 0; i < n; ++i) {
    unsigned char b = static_cast<unsigned char>(field[i]);
    if (b >= 0x20 && b < 0x7F) continue;
    out.append(field + run, i - run);
    append_glyph(b, out);
    run = i + 1;
  }
  out.append(field + run, n - run);
}

size_t field_length(const char* field, size_t width) {
  const void* zero = std::memchr(field, 0, width);
  return zero == nullptr ? width : static_cast<const char*>(zero) - field;
}
