// A person's name written out in one piece ("John Quincy Smith", as a
// vCard's FN or a CSV's Name column holds it) taken apart.
#ifndef QUORBEL_CONTACTS_PERSON_NAME_H
#define QUORBEL_CONTACTS_PERSON_NAME_H

#include <string>
#include <string_view>

// "John Quincy Smith" into Smith, John, Quincy; "Smith, John" too; titles
// such as Dr. and suffixes such as Jr. are left out, particles (van, de)
// stay with the last name.
void split_formatted_name(std::string_view formatted, std::string& family, std::string& given, std::string& middle);

#endif  // QUORBEL_CONTACTS_PERSON_NAME_H
