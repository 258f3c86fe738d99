// The two-letter codes of US states and Canadian provinces, which is what
// a record's two-character state field can hold.
#ifndef QUORBEL_CONTACTS_REGION_H
#define QUORBEL_CONTACTS_REGION_H

#include <string_view>

// The postal code of a US state or a Canadian province written out
// ("New York", "Québec", "british columbia"), or nullptr.
const char* region_code(std::string_view name);

#endif  // QUORBEL_CONTACTS_REGION_H
