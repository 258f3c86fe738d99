// Fitting a contact into an address record: its names, one postal address,
// one telephone number, the birthday and the note in the record's fixed
// fields, in code page 437; its categories by name into the eight slots.
// Whatever does not fit is told, contact by contact, never dropped in
// silence.
#ifndef QUORBEL_CONTACTS_MAP_RECORD_H
#define QUORBEL_CONTACTS_MAP_RECORD_H

#include <string>
#include <string_view>

#include "contacts/contact.h"
#include "store/record.h"

// What became of one contact on its way into a record.
struct MappedContact {
  bool has_name = false;
  int shortened = 0;             // fields cut to their width
  std::string shortened_fields;  // which, as "address, notes"
  std::string postcode;          // the postcode as written, when it had to be cut
  int replaced = 0;              // characters the code page lacks, transliterated
  std::string replaced_text;     // those characters
  uint16_t lost = 0;             // LostKind: what the record has no place for
  std::string no_slot;           // category names that found no slot, as "Golf, Chess"
  // Working text, kept from one contact to the next: no allocation per contact.
  std::string scratch, split_family, split_given, split_middle, street, phone;
};

void clear_mapped(MappedContact& mapped);

// Fills every field of `record` but its categories (zeroed). Names come from
// the structured name, else from the formatted name split (the last word is
// the last name); the address is the preferred one, else the first home
// one, else the first; the phone the preferred, else home, else cell,
// else the first. A contact with no name leaves has_name false.
void map_contact(const Contact& contact, AddressRecord& record, MappedContact& mapped);

// "John Quincy Smith" into Smith, John, Quincy; "Smith, John" too; titles
// such as Dr. and suffixes such as Jr. are left out, particles (van, de)
// stay with the last name.
void split_name(std::string_view formatted, std::string& family, std::string& given, std::string& middle);

// The postal code of a US state or a Canadian province written out
// ("New York", "Québec", "british columbia"), or nullptr.
const char* region_code(std::string_view name);

// A birthday as YYYY-MM-DD, or --MM-DD without a year, from the ways
// contact files write dates (19850312, 1985-03-12T00:00:00Z, --0312,
// Outlook's 3/12/1985, 12.03.1985); anything else as written.
std::string normalise_birthday(std::string_view text);

// Whether a record's birthday is a date another program can read:
// YYYY-MM-DD or --MM-DD, month and day in range.
bool birthday_is_date(std::string_view birthday);

// The slot (0 to 7) of a category name in code page 437: the one whose name
// matches it, letter case aside, else the first blank one, which then takes
// the name (up to 10 characters). -1 when no slot is left.
int category_slot(CategoryTable& table, std::string_view pc_name);

// The record's categories from the names the contact gives (UTF-8).
CategoryMask categories_by_name(const Contact& contact, CategoryTable& table, MappedContact& mapped);

// The eight names a Quorbel export carries, taken when they agree with the
// table's: each slot blank in the table or holding the same name. Then the
// file's category numbers hold as they are, and its names fill the blank
// slots. False, with the table as it was, when they disagree.
bool adopt_category_names(const Contact& contact, CategoryTable& table);

// The name line of a record (last name, then ", " and first and middle
// name, the middle one as an initial when the three are long), UTF-8,
// without trailing blanks.
std::string record_name_line(const AddressRecord& record);

// The duplicate key of a record: last name, first name and address with
// letter case and runs of blanks aside.
std::string duplicate_key(const AddressRecord& record);

#endif  // QUORBEL_CONTACTS_MAP_RECORD_H
