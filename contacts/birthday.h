// Birthdays: the list keeps YYYY-MM-DD, or --MM-DD without a year, in its
// ten-character field; contact files write dates every which way.
#ifndef QUORBEL_CONTACTS_BIRTHDAY_H
#define QUORBEL_CONTACTS_BIRTHDAY_H

#include <string>
#include <string_view>

// A birthday as YYYY-MM-DD, or --MM-DD without a year, from the ways
// contact files write dates (19850312, 1985-03-12T00:00:00Z, --0312,
// Outlook's 3/12/1985, 12.03.1985); anything else as written.
std::string normalise_birthday(std::string_view text);

// Whether a record's birthday is a date another program can read:
// YYYY-MM-DD or --MM-DD, month and day in range.
bool birthday_is_date(std::string_view birthday);

// A typed birthday read in the list's own (US) order, month first:
// "3/15/1960" gives 1960-03-15, "03/15" --03-15; "" when it does not read
// so. The full-screen program takes birthdays as typed.
std::string us_order_date(std::string_view typed);

#endif  // QUORBEL_CONTACTS_BIRTHDAY_H
