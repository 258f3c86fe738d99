// Fitting a contact into an address record: its names, one postal address,
// one telephone number, the birthday and the note in the record's fixed
// fields, in code page 437 (its categories: contacts/categories.h).
// Whatever does not fit is told, contact by contact, never dropped in
// silence.
#ifndef QUORBEL_CONTACTS_MAP_RECORD_H
#define QUORBEL_CONTACTS_MAP_RECORD_H

#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact.h"
#include "store/record.h"

// A category name longer than a slot's 10 characters, and the slot it
// went to by its first 10.
struct CutCategory {
  int slot;
  std::string name;  // as the file wrote it (UTF-8)
  std::string pc;    // whole, in code page 437
};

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
  long no_slot_count = 0;        // how many names that is (a name may hold a comma)
  CategoryMask whole_slots = 0;  // the slots a name went to whole
  std::vector<CutCategory> cut_categories;  // the names that went to a slot cut
  // Working text, kept from one contact to the next: no allocation per contact.
  std::string scratch, split_family, split_given, split_middle, street, phone;
};

void clear_mapped(MappedContact& mapped);

// Which address and which phone a record takes of a contact's (a card's):
// the preferred one, else the first home one (the phone: else the first
// cell one), else the first.
size_t chosen_address(const std::vector<ContactAddress>& addresses);
size_t chosen_phone(const std::vector<ContactPhone>& phones);

// The address line a record takes of an address: the street (its lines
// joined by ", "), then the apartment or suite, then the post office box
// ("PO Box " before one that is a number), each after ", ". Built in
// `street`, which the result views.
std::string_view compose_street(const ContactAddress& address, std::string& street);

// The names a contact gives, as the record takes them before they are
// cut to its fields: the structured name, else the formatted name split
// (a company's whole, as the last name), held in mapped's split_ texts.
struct ContactNames {
  std::string_view family, given, middle;
};
ContactNames contact_names(const Contact& contact, MappedContact& mapped);

// Fills every field of `record` but its categories (zeroed). Names come from
// the structured name, else from the formatted name split (the last word is
// the last name); the address is the preferred one, else the first home
// one, else the first; the phone the preferred, else home, else cell,
// else the first. A contact with no name leaves has_name false.
void map_contact(const Contact& contact, AddressRecord& record, MappedContact& mapped);

// The name line of a record (last name, then ", " and first and middle
// name, the middle one as an initial when the three are long), UTF-8,
// without trailing blanks.
std::string record_name_line(const AddressRecord& record);

// The duplicate key of a record: last name, first name and address with
// letter case and runs of blanks aside.
std::string duplicate_key(const AddressRecord& record);

#endif  // QUORBEL_CONTACTS_MAP_RECORD_H
