#include "contacts/charset.h"

#include <algorithm>

#include <errno.h>
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cstring>

#include "contacts/contact_reader.h"
#include "platform/text.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Converts with glibc's iconv; a byte the set has no character for becomes
// U+FFFD and the conversion goes on after it. False when iconv does not
// know the set.
bool iconv_append(std::string_view bytes, const char* from, std::string& utf8) {
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char buffer[4096];
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  // UTF-16 needs two bytes at least to say anything; a lone byte at the end
  // is dropped by the caller's check before we get here.
  size_t unit = std::strncmp(from, "UTF-16", 6) == 0 ? 2 : 1;
  while (in_left > 0) {
    char* out = buffer;
    size_t out_left = sizeof buffer;
    size_t r = iconv(cd, &in, &in_left, &out, &out_left);
    utf8.append(buffer, out - buffer);
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: one character that cannot be read.
    append_utf8(kReplacement, utf8);
    size_t skip = in_left < unit ? in_left : unit;
    in += skip;
    in_left -= skip;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  iconv_close(cd);
  return true;
}

// Character set names as vCard 2.1 writes them: letter case aside, and
// "_" for "-" (UTF_8).
bool names_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = ascii_upper(a[i]);
    if ((c == '_' ? '-' : c) != b[i]) return false;
  }
  return true;
}

}  // namespace

const char* charset_name(Charset charset) {
  switch (charset) {
    case Charset::Utf8: return "UTF-8";
    case Charset::Utf16Le: return "UTF-16LE";
    case Charset::Utf16Be: return "UTF-16BE";
    case Charset::Windows1252: return "WINDOWS-1252";
    case Charset::Utf8AndWindows1252: return "UTF-8 and WINDOWS-1252, card by card";
  }
  return "UTF-8";
}

namespace {

// What a byte that begins a multi-byte sequence says: how many bytes
// follow it and the range the first of them must fall in (no overlong
// forms, no surrogates, nothing past U+10FFFF). False for a byte that
// begins none.
inline bool lead_byte(unsigned char c, int& more, unsigned char& low, unsigned char& high) {
  low = 0x80;
  high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    more = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    more = 2;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    more = 3;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return false;
  }
  return true;
}

// Where the well-formed UTF-8 from `p` ends: the first byte of the first
// sequence that is not, or `end`.
const unsigned char* first_malformed(const unsigned char* p, const unsigned char* end) {
  while (p < end) {
    // Runs of ASCII are by far the most common: take 32 bytes at a time,
    // then eight.
    while (end - p >= 32) {
      uint64_t w[4];
      std::memcpy(w, p, 32);
      if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull) break;
      p += 32;
    }
    while (end - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      if (w & 0x8080808080808080ull) break;
      p += 8;
    }
    if (p >= end) break;
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int more;
    unsigned char low, high;  // the allowed range of the second byte
    if (!lead_byte(c, more, low, high)) return p;
    if (end - p <= more) return p;
    if (p[1] < low || p[1] > high) return p;
    for (int i = 2; i <= more; ++i)
      if ((p[i] & 0xC0) != 0x80) return p;
    p += more + 1;
  }
  return end;
}

// Moves `p` past a vCard fold that begins there: a line end as the reader
// takes one (a line feed after any number of carriage returns, or one
// carriage return in a file whose lines end in nothing else) and the blank
// or tab that begins the line it continues. False when none begins there.
bool skip_fold(const unsigned char*& p, const unsigned char* end, bool cr_lines) {
  const unsigned char* at = p;
  while (at < end && *at == '\r') ++at;
  if (at < end && *at == '\n')
    ++at;
  else if (!cr_lines || at != p + 1)
    return false;
  if (at == end || (*at != ' ' && *at != '\t')) return false;
  p = at + 1;
  return true;
}

// Past the character that begins at `p` with the folds inside it left out,
// as unfolding joins it again; nullptr when it is malformed even so.
const unsigned char* past_folded_character(const unsigned char* p, const unsigned char* end, bool cr_lines) {
  int more;
  unsigned char low, high;
  if (!lead_byte(*p, more, low, high)) return nullptr;
  ++p;
  for (int i = 0; i < more; ++i) {
    while (p < end && (*p == '\r' || *p == '\n'))
      if (!skip_fold(p, end, cr_lines)) return nullptr;
    if (p == end || *p < low || *p > high) return nullptr;
    ++p;
    low = 0x80;
    high = 0xBF;
  }
  return p;
}

// Whether the bytes from `bad`, the first of a malformed sequence, are
// UTF-8 once the vCard lines of `bytes` are unfolded.
bool folded_utf8_from(std::string_view bytes, const unsigned char* bad, bool cr_lines) {
  const unsigned char* end = reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size();
  for (const unsigned char* p = bad; p != end; p = first_malformed(p, end)) {
    p = past_folded_character(p, end, cr_lines);
    if (p == nullptr) return false;
  }
  return true;
}

}  // namespace

bool is_utf8(std::string_view bytes) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  return first_malformed(p, p + bytes.size()) == p + bytes.size();
}

namespace {

// Whether the bytes look like UTF-16 without a byte-order mark: text of
// mostly ASCII letters has a 0 byte in every other place.
bool looks_like_bare_utf16(std::string_view bytes) {
  size_t n = std::min<size_t>(bytes.size(), 512) & ~static_cast<size_t>(1);
  if (n < 8) return false;
  size_t zero[2] = {0, 0};
  for (size_t i = 0; i < n; ++i)
    if (bytes[i] == 0) ++zero[i % 2];
  size_t half = n / 2;
  return (zero[1] * 4 >= half * 3 && zero[0] * 8 < half) || (zero[0] * 4 >= half * 3 && zero[1] * 8 < half);
}

// Line ends of a carriage return alone, in a file with no line feed at all,
// as line feeds.
void mac_line_ends(std::string& converted, std::string_view& text) {
  if (text.find('\r') == std::string_view::npos || text.find('\n') != std::string_view::npos) return;
  std::string lines(text);
  for (char& c : lines)
    if (c == '\r') c = '\n';
  converted = std::move(lines);
  text = converted;
}

bool decoded(std::string_view bytes, ContactFormat format, std::string& converted, std::string_view& text,
             Charset& found, std::string& error);

}  // namespace

bool file_text_as_utf8(ContactFormat format, std::string_view bytes, std::string& converted, std::string_view& text,
                       Charset& found, std::string& error) {
  if (bytes.empty()) {
    error = "the file is empty";
    return false;
  }
  bool bom = bytes.size() >= 2 && ((static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) ||
                                   (static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF));
  if (!bom && looks_like_bare_utf16(bytes)) {
    error = "UTF-16 text without a byte-order mark: save it as UTF-8, or as UTF-16 with a byte-order mark";
    return false;
  }
  if (!decoded(bytes, format, converted, text, found, error)) return false;
  mac_line_ends(converted, text);
  return true;
}

namespace {

// Where the next card begins at or after `from`: a line that starts with
// BEGIN:VCARD, else the end.
size_t next_card(std::string_view bytes, size_t from) {
  constexpr std::string_view kBegin = "BEGIN:VCARD";
  for (size_t at = from; at < bytes.size(); ++at) {
    if (bytes[at] != '\n' && bytes[at] != '\r') continue;
    std::string_view rest = bytes.substr(at + 1, kBegin.size());
    if (equals_ascii_nocase(rest, kBegin)) return at + 1;
  }
  return bytes.size();
}

bool is_ascii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool decoded(std::string_view bytes, ContactFormat format, std::string& converted, std::string_view& text,
             Charset& found, std::string& error) {
  converted.clear();
  if (bytes.size() >= 2 &&
      (static_cast<unsigned char>(bytes[0]) == 0xFF || static_cast<unsigned char>(bytes[0]) == 0xFE)) {
    bool little = static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE;
    bool big = static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF;
    if (little || big) {
      found = little ? Charset::Utf16Le : Charset::Utf16Be;
      std::string_view body = bytes.substr(2);
      if (body.size() % 2 != 0) {
        error = "UTF-16 text ends in half a character";
        return false;
      }
      converted.reserve(body.size());
      iconv_append(body, charset_name(found), converted);
      text = converted;
      return true;
    }
  }
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.remove_prefix(3);
  const unsigned char* end = reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size();
  const unsigned char* bad = first_malformed(reinterpret_cast<const unsigned char*>(bytes.data()), end);
  if (bad == end) {
    found = Charset::Utf8;
    text = bytes;
    return true;
  }
  if ((format == ContactFormat::Auto ? detect_contact_format(bytes) : format) == ContactFormat::Vcard) {
    // A vCard writer that folds at 75 octets may split a character between
    // two lines; the file is UTF-8 still when unfolding joins it again.
    const bool cr_lines = bytes.find('\n') == std::string_view::npos;
    if (folded_utf8_from(bytes, bad, cr_lines)) {
      found = Charset::Utf8;
      text = bytes;
      return true;
    }
    // Files put together from several programs' (cat old.vcf phone.vcf):
    // each card is UTF-8 or not on its own.
    converted.reserve(bytes.size() + bytes.size() / 8);
    bool some_utf8 = false;
    for (size_t at = 0; at < bytes.size();) {
      size_t next = next_card(bytes, at + 1);
      std::string_view card = bytes.substr(at, next - at);
      auto* first = reinterpret_cast<const unsigned char*>(card.data());
      const unsigned char* card_bad = first_malformed(first, first + card.size());
      if (card_bad == first + card.size() || folded_utf8_from(card, card_bad, cr_lines)) {
        converted.append(card);
        some_utf8 = some_utf8 || card_bad != first + card.size() || !is_ascii(card);
      } else {
        iconv_append(card, "WINDOWS-1252", converted);
      }
      at = next;
    }
    found = some_utf8 ? Charset::Utf8AndWindows1252 : Charset::Windows1252;
    text = converted;
    return true;
  }
  found = Charset::Windows1252;
  converted.reserve(bytes.size() + bytes.size() / 8);
  iconv_append(bytes, "WINDOWS-1252", converted);
  text = converted;
  return true;
}

}  // namespace

void append_from_charset(std::string_view bytes, std::string_view charset, std::string& utf8) {
  if (charset.empty() || names_equal(charset, "UTF-8") || names_equal(charset, "UTF8") ||
      names_equal(charset, "US-ASCII") || names_equal(charset, "ASCII")) {
    if (is_utf8(bytes)) {
      utf8.append(bytes);
      return;
    }
    iconv_append(bytes, "WINDOWS-1252", utf8);
    return;
  }
  char name[40];
  if (charset.size() < sizeof name) {
    std::memcpy(name, charset.data(), charset.size());
    name[charset.size()] = 0;
    // Nothing in a known set needs a second try; an unknown one falls
    // through to the guess below.
    if (iconv_append(bytes, name, utf8)) return;
  }
  if (is_utf8(bytes))
    utf8.append(bytes);
  else
    iconv_append(bytes, "WINDOWS-1252", utf8);
}

char32_t next_code_point(const char*& at, const char* end) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(at);
  unsigned char c = *p;
  if (c < 0x80) {
    ++at;
    return c;
  }
  int more;
  char32_t code;
  unsigned char low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    more = 1;
    code = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    more = 2;
    code = c & 0x0F;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    more = 3;
    code = c & 0x07;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    ++at;
    return kReplacement;
  }
  if (reinterpret_cast<const unsigned char*>(end) - p <= more || p[1] < low || p[1] > high) {
    ++at;
    return kReplacement;
  }
  for (int i = 1; i <= more; ++i) {
    if ((p[i] & 0xC0) != 0x80) {
      ++at;
      return kReplacement;
    }
    code = (code << 6) | (p[i] & 0x3F);
  }
  at += more + 1;
  return code;
}

std::string letters_lowered(std::string_view utf8) {
  // Unicode's case mapping as glibc's C.UTF-8 has it, whatever the
  // program's own locale; without it, ASCII's.
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  std::string out;
  out.reserve(utf8.size());
  const char* at = utf8.data();
  const char* end = at + utf8.size();
  while (at < end) {
    unsigned char b = static_cast<unsigned char>(*at);
    if (b < 0x80) {
      out.push_back(ascii_lower(*at++));
      continue;
    }
    char32_t c = next_code_point(at, end);
    if (unicode != nullptr) c = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), unicode));
    append_utf8(c, out);
  }
  return out;
}
