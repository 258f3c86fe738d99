// Countries as addresses name them: ISO 3166-1's codes and names, so that
// a card's country ("United Kingdom", "UK", "GBR", "Deutschland") can be
// told apart from the sender's country code.
#ifndef QUORBEL_CONTACTS_COUNTRY_H
#define QUORBEL_CONTACTS_COUNTRY_H

#include <string_view>

// The ISO 3166-1 alpha-2 code ("GB") of a country written as its code
// (alpha-2 or alpha-3), its English name, its official name or a common
// other name, letter case, dots and runs of blanks aside; nullptr when the
// text names no country the table knows.
const char* country_code(std::string_view text);

// The English short name of the country of an alpha-2 code ("United
// Kingdom" for GB, letter case aside), or nullptr.
const char* country_name(std::string_view code);

#endif  // QUORBEL_CONTACTS_COUNTRY_H
