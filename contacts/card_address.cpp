/*
 * Starts from the record's own name and address and lays the card's values over the fields that
 * still match base. Each field is judged alone, so an edited city stays while an untouched
 * postcode comes from the card. An early return hands back what stands so far: the record alone
 * when the card can't be read, the record's address when the card has none.
 */
#include "contacts/card_address.h"

#include <cstring>
#include <string>

#include "contacts/contact.h"
#include "contacts/contact_reader.h"
#include "contacts/map_record.h"
#include "contacts/text_util.h"
#include "store/record_text.h"

AddressParts card_address(std::string_view card, const AddressRecord& base, const AddressRecord& current,
                          StreetLines* lines) {
  AddressParts parts = address_parts(current);
  ContactReader reader;
  Contact contact;
  if (!start_reading(reader, card, ContactFormat::Vcard) || read_contact(reader, contact) != ReadStep::Contact)
    return parts;
  // The names, where the record's still are what the card made of them.
  MappedContact mapped;
  ContactNames names = contact_names(contact, mapped);
  if (same_field(base.last_name, current.last_name)) parts.last.assign(trim_blanks(names.family));
  if (same_field(base.first_name, current.first_name)) parts.first.assign(trim_blanks(names.given));
  if (same_field(base.middle_name, current.middle_name)) parts.middle.assign(trim_blanks(names.middle));
  if (contact.addresses.empty()) return parts;
  const ContactAddress& a = contact.addresses[chosen_address(contact.addresses)];
  std::string street;
  if (same_field(base.address, current.address)) {
    parts.street.assign(trim_blanks(compose_street(a, street)));
    // Blanking the second line in a copy makes compose_street give the rest alone: "5 Mill Lane"
    // with "Flat 2" goes out as those two strings.
    if (lines != nullptr && !trim_blanks(a.extended).empty()) {
      ContactAddress first = a;
      first.extended = std::string_view();
      lines->street.assign(trim_blanks(compose_street(first, street)));
      lines->second.assign(trim_blanks(a.extended));
    }
  }
  if (same_field(base.city, current.city)) parts.city.assign(trim_blanks(a.city));
  if (same_field(base.state, current.state)) parts.region.assign(trim_blanks(a.region));
  if (same_field(base.zip_code, current.zip_code)) parts.postcode.assign(trim_blanks(a.postcode));
  // No record field can show a changed country, so the card's is taken even beside an edited city.
  parts.country.assign(trim_blanks(a.country));
  return parts;
}
