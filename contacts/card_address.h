// The postal address a record stands for, whole: what the pages print of a
// record that has a kept card. A record's address fields hold the card's
// chosen address cut to their widths ("SO21 " of "SO21 6UH", "NS" of
// "NSW"); the card holds it whole, and its country, which the record has
// no field for.
#ifndef QUORBEL_CONTACTS_CARD_ADDRESS_H
#define QUORBEL_CONTACTS_CARD_ADDRESS_H

#include <string>
#include <string_view>

#include "store/record.h"
#include "store/record_text.h"

// The name and address of `current` with its kept card (`card`, made
// `base` when it was last read or written): each of the three names and
// street, city, region and postcode is the card's own (the names and the
// address the record took, map_record.h's rule) while the record's field
// still equals the base's, else the record's field; the country is the
// card's. Without a card that can be read, the record's own fields and no
// country. With `lines`, a street that is the card's and has a second line
// (an apartment, a floor) is given there too as its two lines apart.
struct StreetLines {
  std::string street, second;  // both empty when the street has no second line of the card's
};
AddressParts card_address(std::string_view card, const AddressRecord& base, const AddressRecord& current,
                          StreetLines* lines = nullptr);

#endif  // QUORBEL_CONTACTS_CARD_ADDRESS_H
