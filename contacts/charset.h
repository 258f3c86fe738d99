// The character sets contact files come in, and their conversion to UTF-8.
//
// A file is UTF-8 (with or without a byte-order mark), UTF-16 with a
// byte-order mark, or else Windows-1252, which is what Outlook's CSV export
// often is: decided from the bytes, never from the file's name.
#ifndef QUORBEL_CONTACTS_CHARSET_H
#define QUORBEL_CONTACTS_CHARSET_H

#include <string>
#include <string_view>

#include "platform/text.h"  // append_utf8

// Utf8AndWindows1252: a vCard file some of whose cards are UTF-8 and the
// others not, each taken as what it is.
enum class Charset { Utf8, Utf16Le, Utf16Be, Windows1252, Utf8AndWindows1252 };

enum class ContactFormat;  // contacts/reader_state.h

const char* charset_name(Charset charset);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool is_utf8(std::string_view bytes);

// The text of a whole file as UTF-8 without a byte-order mark: a view of
// `bytes` themselves when they are UTF-8 already, else of `converted`.
// `found` tells what it was. A vCard file whose cards differ is decided
// card by card. A file read as a vCard (`format`, or what
// Auto finds in it) is UTF-8 when it is so once its folded lines are
// joined: a fold may fall inside a character, and its bytes stay as they
// are for the reader to join. Old Macintosh line ends (a carriage return
// alone, with no line feed in the whole file) become line feeds. False,
// with the reason a user can act on, for an empty file, for UTF-16 without
// a byte-order mark and for UTF-16 that ends in half a character.
bool file_text_as_utf8(ContactFormat format, std::string_view bytes, std::string& converted, std::string_view& text,
                       Charset& found, std::string& error);

// Bytes in the named character set (a vCard 2.1 CHARSET parameter) as UTF-8.
// An unknown name is taken as UTF-8 when the bytes are, else Windows-1252.
// Bytes that do not belong to the set become U+FFFD.
void append_from_charset(std::string_view bytes, std::string_view charset, std::string& utf8);

// One code point from UTF-8 at `at`, which it moves on; a malformed
// sequence gives U+FFFD and moves one byte.
char32_t next_code_point(const char*& at, const char* end);

// UTF-8 text in small letters, every script's capitals as Unicode lowers
// them (Ö as ö, Ş as ş, Ж as ж); for comparing names letter case aside.
std::string letters_lowered(std::string_view utf8);

#endif  // QUORBEL_CONTACTS_CHARSET_H
