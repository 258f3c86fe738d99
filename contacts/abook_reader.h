// abook's addressbook file: one numbered section a contact.
#ifndef QUORBEL_CONTACTS_ABOOK_READER_H
#define QUORBEL_CONTACTS_ABOOK_READER_H

#include "contacts/reader_state.h"

// The next section into `contact` (cleared before).
ReadStep read_abook(ContactReader& reader, Contact& contact);

#endif  // QUORBEL_CONTACTS_ABOOK_READER_H
