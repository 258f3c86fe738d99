// The card a CSV row or an abook entry makes: every value the row gives,
// the ones a record has no place for (each e-mail address, the
// organisation, a column no program's vocabulary names) with the rest, as
// a vCard 3.0 that the list keeps beside the record like a card read from
// a vCard file. Read back as a vCard, it makes the record the row made.
#ifndef QUORBEL_CONTACTS_ROW_CARD_H
#define QUORBEL_CONTACTS_ROW_CARD_H

#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact.h"
#include "store/record.h"

// A value of the row beside what the contact holds.
struct RowValue {
  const char* property;    // "EMAIL", "URL", "TITLE", "NICKNAME", "PHOTO"; null: a column of its own
  std::string_view types;  // its TYPE parameter ("HOME", "HOME,PREF"), or ""
  std::string_view name;   // a column of its own: its name as the file writes it
  std::string_view value;
};

// The card of a row that made `record`, with CR LF line ends, folded,
// without a UID (the import gives the record one).
std::string card_of_row(const Contact& contact, const std::vector<RowValue>& more, const AddressRecord& record);

#endif  // QUORBEL_CONTACTS_ROW_CARD_H
