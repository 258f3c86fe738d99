// vCard 2.1, 3.0 and 4.0: one card at a time.
#ifndef QUORBEL_CONTACTS_VCARD_READER_H
#define QUORBEL_CONTACTS_VCARD_READER_H

#include "contacts/reader_state.h"

// The next card into `contact` (cleared before).
ReadStep read_vcard(ContactReader& reader, Contact& contact);

#endif  // QUORBEL_CONTACTS_VCARD_READER_H
