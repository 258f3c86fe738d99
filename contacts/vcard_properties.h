// What the vCard reader does with each property it knows, found by name
// (letter case aside) in one table: a new property is one row.
#ifndef QUORBEL_CONTACTS_VCARD_PROPERTIES_H
#define QUORBEL_CONTACTS_VCARD_PROPERTIES_H

#include <cstdint>
#include <string_view>

#include "contacts/contact.h"
#include "contacts/reader_state.h"
#include "contacts/vcard_lines.h"

// A property's value as its handler gets it: decoded from quoted-printable
// already, still escaped.
struct VcardValue {
  const VcardParams& params;
  std::string_view text;
  bool stable;  // the text lies in the file's own text, not in a line the reader assembled
};

using VcardHandler = void (*)(ContactReader& reader, const VcardValue& value, Contact& contact);

enum class VcardRole : uint8_t {
  Begin,     // the card's own structure: BEGIN, END and VERSION
  End,
  Version,
  Value,     // the handler takes its parameters and value
  Presence,  // only whether it has a value counts: the record has no place for it
};

struct VcardProperty {
  const char* name;  // in capitals
  VcardRole role;
  VcardHandler handler;  // Value
  uint16_t lost;         // Presence: the LostKind it is
};

// The row of the property of that name, or nullptr for one the record has
// nothing to do with.
const VcardProperty* find_vcard_property(std::string_view name);

// The address a LABEL gives, for a card without ADR: the first line is the
// street, and a second line such as "Springfield, IL 62704" gives city,
// state and zip.
void address_from_label(std::string_view label, ContactAddress& address);

#endif  // QUORBEL_CONTACTS_VCARD_PROPERTIES_H
