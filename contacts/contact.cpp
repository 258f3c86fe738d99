/*
 * Empties a contact between reads, lends it strings for values that do not stand in the file as
 * they are, and words a mask of losses for the report. The strings are lent in order, counted by
 * owned_used, and clearing only sets that count back. A contact reused for a whole file therefore
 * allocates little once its strings have grown.
 */
#include "contacts/contact.h"

const char* const kLostNames[kLostKinds] = {
    "e-mail",        "organisation",   "title",        "nickname", "website",
    "country",       "second address", "second phone", "photo",    "name prefix or suffix",
    "other details",
};

// A mask of 33, bits 0 and 5, reads "e-mail, country"; 0 gives an empty string.
std::string lost_text(uint16_t lost) {
  std::string out;
  for (int k = 0; k < kLostKinds; ++k) {
    if ((lost & (1u << k)) == 0) continue;
    if (!out.empty()) out.append(", ");
    out.append(kLostNames[k]);
  }
  return out;
}

void clear_contact(Contact& contact) {
  contact.line = 0;
  contact.source = contact.uid = std::string_view();
  contact.family = contact.given = contact.middle = contact.prefix = contact.suffix = std::string_view();
  contact.formatted = contact.organisation = std::string_view();
  contact.company = false;
  contact.addresses.clear();
  contact.phones.clear();
  contact.birthday = contact.note = std::string_view();
  contact.categories.clear();
  contact.lost = 0;
  contact.quorbel_own = false;
  contact.has_exact_birthday = false;
  contact.exact_birthday = std::string_view();
  contact.has_category_numbers = false;
  contact.category_numbers = 0;
  contact.has_category_names = false;
  for (std::string_view& name : contact.category_names) name = std::string_view();
  // The strings stay in the deque with their capacity.
  contact.owned_used = 0;
}

std::string& owned_text(Contact& contact) {
  if (contact.owned_used == contact.owned.size()) contact.owned.emplace_back();
  std::string& s = contact.owned[contact.owned_used++];
  s.clear();
  return s;
}
