// What a record's kept card gives an entry of another program's file (an
// abook entry): the record's name and address whole, with the country, and
// what the record has no field for (every e-mail address, the other
// phones, a nickname, a web site, a file's own columns), the record's
// changes since the card was read written in.
#ifndef QUORBEL_CONTACTS_CARD_ENTRY_H
#define QUORBEL_CONTACTS_CARD_ENTRY_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/record.h"
#include "contacts/card_address.h"
#include "store/record_text.h"

struct CardEntry {
  bool from_card = false;  // false: the card could not be read, and the record stands alone
  std::string name;        // the formatted name
  AddressParts whole;
  StreetLines lines;  // the street and its second line apart, as abook keeps them
  std::string note;  // its lines as lines
  std::vector<std::string> emails;
  std::string home_phone, mobile, work_phone, fax;  // the first of each kind (one of no kind is a home one)
  std::vector<std::pair<std::string, std::string>> phones;  // every one, in the card's order: Google's label, number
  std::string nickname, website;
  std::string prefix, suffix;           // N's, which the record has no field for
  std::string organisation, job_title;  // ORG's first part, TITLE
  std::vector<std::pair<std::string, std::string>> columns;  // kept under their own names
};

CardEntry card_entry(std::string_view card, const AddressRecord& base, const AddressRecord& record,
                     const CategoryTable& table);

#endif  // QUORBEL_CONTACTS_CARD_ENTRY_H
