// A contact as the readers find it in a vCard, CSV or abook file: Unicode
// text (UTF-8), every value the way the file held it, before it is fitted
// into the fixed-width fields of an address record.
#ifndef QUORBEL_CONTACTS_CONTACT_H
#define QUORBEL_CONTACTS_CONTACT_H

#include <cstdint>
#include <string>
#include <vector>

// Lower is more preferred; 0 is not preferred at all.
using Preference = int;

struct ContactAddress {
  std::string street;
  std::string extended;  // apartment, suite
  std::string po_box;
  std::string city;
  std::string region;
  std::string postcode;
  std::string country;
  Preference preference = 0;
  bool home = false;
};

struct ContactPhone {
  std::string number;
  Preference preference = 0;
  bool home = false;
  bool cell = false;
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

struct Contact {
  int line = 0;  // where it begins in its file
  std::string family;
  std::string given;
  std::string middle;
  std::string prefix;
  std::string suffix;
  std::string formatted;  // FN, Google's Name, abook's name
  std::string organisation;
  bool company = false;  // the formatted name is the organisation's
  std::vector<ContactAddress> addresses;
  std::vector<ContactPhone> phones;
  std::string birthday;
  std::string note;
  std::vector<std::string> categories;
  uint16_t lost = 0;  // LostKind bits; countries and second ones are found when mapping

  // What only Quorbel's own exports carry, so that a list comes back whole.
  bool has_exact_birthday = false;  // the record's birthday, byte for byte
  std::string exact_birthday;
  bool has_category_numbers = false;
  uint8_t category_numbers = 0;  // CategoryMask
  bool has_category_names = false;  // the whole table of eight names
  std::string category_names[8];
};

// Empties a contact, keeping its buffers for the next one.
void clear_contact(Contact& contact);

#endif  // QUORBEL_CONTACTS_CONTACT_H
