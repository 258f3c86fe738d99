// A kept card: the vCard a record came from, as its content lines. Each
// property keeps its group, name, parameters and value exactly as the file
// wrote them (unfolded, nothing decoded), so that what the program never
// looks at goes back out byte for byte. Only a property that changed is
// written anew (card_merge.h), and it is then marked as in 3.0's escaping.
//
// Out, a card is written as vCard 3.0 or 4.0: folded at 75 octets, each line
// ending in CR LF, with a UID always. A 2.1 card is converted on the way:
// quoted-printable values decoded and taken from their charset to UTF-8 as
// the reader takes them, text values escaped as 3.0 escapes them, bare
// types ("TEL;HOME;VOICE") written as TYPE=, ENCODING=BASE64 as b (3.0) or
// a data: URI (4.0).
#ifndef QUORBEL_CONTACTS_CARD_H
#define QUORBEL_CONTACTS_CARD_H

#include <string>
#include <string_view>
#include <vector>

#include "contacts/vcard_lines.h"

struct CardProperty {
  std::string group;   // "item1" of "item1.TEL", or empty
  std::string name;    // as written
  std::string params;  // what stands between the name and ':', without the first ';'
  std::string value;   // as written, still escaped (and, in 2.1, perhaps encoded)
  bool rewritten = false;  // written by the program: 3.0's escaping, no encoding
  std::string raw;         // the property's lines as read, folds and line ends and all
};

struct Card {
  VcardVersion version = VcardVersion::V30;
  std::vector<CardProperty> properties;  // between BEGIN and END, VERSION left out
};

// Reads the first card of a text (BEGIN:VCARD to END:VCARD). False with the
// reason when it holds no whole card.
bool parse_card(std::string_view text, Card& card, std::string& error);

// The first property of that name (letter case aside), or nullptr.
CardProperty* find_card_property(Card& card, std::string_view name);

// Takes the parameter of that name (letter case aside) off the property:
// its other parameters stay as they were written.
void remove_card_param(CardProperty& property, std::string_view name);
const CardProperty* find_card_property(const Card& card, std::string_view name);
// The value of the property's parameter of that name (letter case aside),
// without the quotes around it; empty when it has none.
std::string card_param(const CardProperty& property, std::string_view name);

// The card's UID, unescaped and trimmed; empty when it has none.
std::string card_uid(const Card& card);
// Sets the card's UID (the first UID property's value, or a new one).
void set_card_uid(Card& card, std::string_view uid);

// A card's text without its UID lines (each with the lines that continue
// it); every other byte as it was.
std::string card_text_without_uid(std::string_view text);

// A property's parameters as the reader takes them (TYPE, PREF, ENCODING,
// CHARSET); `value` is left as it is.
VcardParams card_params(const CardProperty& property);

// A property's value as UTF-8 text in 3.0's escaping, the card being in
// `version`: decoded from quoted-printable and its charset when it is so
// encoded, as the reader decodes it, and a 2.1 value escaped as 3.0
// escapes it (card.cpp tells which properties are text).
std::string card_value_text(const CardProperty& property, VcardVersion version);

// The card as vCard 3.0 or 4.0 (`v4`), with `uid` as its UID when it has
// none of its own. A property the program did not rewrite, of a card
// already in that version, goes out as its own lines where they are
// well-formed (CR LF ends, at most 75 octets, no fold inside a character):
// its bytes as read.
std::string card_text(const Card& card, bool v4, std::string_view uid);

// A kept card that can go out as its own bytes: already in the version
// asked for, every line ending in CR LF and at most 75 octets, no blank
// line, no fold inside a character, N and FN there, a UID with a value or none, and none of Quorbel's
// own X-QUORBEL- properties. Appends it to `out` with `last_lines` (and
// `uid` when it has none) before its END and gives true; false, with `out`
// untouched, for any other card, which then goes through parse_card and
// card_text (the same card, perhaps in other folds).
bool append_card_as_is(std::string_view raw, bool v4, std::string_view last_lines, std::string_view uid,
                       std::string& out);

// Escapes text for a vCard value: backslash, newline, comma and semicolon.
std::string escape_card_text(std::string_view text);
void append_escaped_card_text(std::string_view text, std::string& out);

#endif  // QUORBEL_CONTACTS_CARD_H
