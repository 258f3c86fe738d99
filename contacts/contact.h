// A contact as the readers find it in a vCard, CSV or abook file: Unicode
// text (UTF-8), every value the way the file held it, before it is fitted
// into the fixed-width fields of an address record.
//
// The text fields are views: of the file's text itself where a value stands
// there as it is, else of text the contact owns (unescaped, decoded,
// joined). They hold until the reader reads the next contact.
#ifndef QUORBEL_CONTACTS_CONTACT_H
#define QUORBEL_CONTACTS_CONTACT_H

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// Lower is more preferred; 0 is not preferred at all.
using Preference = int;

struct ContactAddress {
  std::string_view street;
  std::string_view extended;  // apartment, suite
  std::string_view po_box;
  std::string_view city;
  std::string_view region;
  std::string_view postcode;
  std::string_view country;
  Preference preference = 0;
  bool home = false;
};

struct ContactPhone {
  std::string_view number;
  Preference preference = 0;
  bool home = false;
  bool cell = false;
  const char* kind = "";  // for a row's card, what its file says beside home and cell: "WORK", "FAX"
};

// What a contact holds that an address record has no place for.
enum LostKind : uint16_t {
  kLostEmail = 1 << 0,
  kLostOrganisation = 1 << 1,
  kLostTitle = 1 << 2,
  kLostNickname = 1 << 3,
  kLostWebsite = 1 << 4,
  kLostCountry = 1 << 5,
  kLostSecondAddress = 1 << 6,
  kLostSecondPhone = 1 << 7,
  kLostPhoto = 1 << 8,
  kLostNameAffix = 1 << 9,  // Dr., Jr.
  kLostOther = 1 << 10,     // anniversary, instant messaging, custom fields...
};
constexpr int kLostKinds = 11;
// Their names in the report, in the order of the bits.
extern const char* const kLostNames[kLostKinds];
// The names of the kinds in `lost`, as "e-mail, country".
std::string lost_text(uint16_t lost);

struct Contact {
  Contact() = default;
  Contact(const Contact&) = delete;  // its views may point into what it owns
  Contact& operator=(const Contact&) = delete;

  int line = 0;  // where it begins in its file
  std::string_view source;  // a vCard: the card's whole text, BEGIN to END, as the file holds it
  std::string_view uid;     // a vCard's UID, as its value reads (escapes aside)
  std::string_view family;
  std::string_view given;
  std::string_view middle;
  std::string_view prefix;
  std::string_view suffix;
  std::string_view formatted;  // FN, Google's Name, abook's name
  std::string_view organisation;
  bool company = false;  // the formatted name is the organisation's
  std::vector<ContactAddress> addresses;
  std::vector<ContactPhone> phones;
  std::string_view birthday;
  std::string_view note;
  std::vector<std::string_view> categories;
  uint16_t lost = 0;  // LostKind bits; countries and second ones are found when mapping

  // What only Quorbel's own exports carry, so that a list comes back whole.
  // Their values are the record's fields byte for byte, blanks around them
  // included; another program's blanks around a value are its layout.
  bool quorbel_own = false;  // a card of a vCard file Quorbel wrote, a row of Quorbel's CSV
  bool has_exact_birthday = false;  // the record's birthday, byte for byte
  std::string_view exact_birthday;
  bool has_category_numbers = false;
  uint8_t category_numbers = 0;     // CategoryMask
  bool has_category_names = false;  // the whole table of eight names
  std::string_view category_names[8];

  // The text the views point into when it is not the file's own. A deque
  // never moves what it holds, and the strings are kept for the next contact.
  std::deque<std::string> owned;
  size_t owned_used = 0;
};

// Empties a contact, keeping its buffers for the next one.
void clear_contact(Contact& contact);

// An empty string the contact owns until it is cleared: fill it, then point
// a field at it.
std::string& owned_text(Contact& contact);

#endif  // QUORBEL_CONTACTS_CONTACT_H
