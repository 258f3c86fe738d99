#include "contacts/transliterate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "contacts/charset.h"
#include "platform/cp437.h"

namespace {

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

int transliterate_to_pc(std::string_view utf8, std::string& out, std::string* replaced) {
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
    int b = cp437_from_unicode(code);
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

