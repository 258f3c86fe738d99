// A card as a person reads it: each property under a label in plain words
// ("E-mail (work)", "Address (home)"), its value as text (unescaped,
// decoded, its components joined as an address or a name is written), and
// its e-mail addresses for the mail programs' address queries.
#ifndef QUORBEL_CONTACTS_CARD_VIEW_H
#define QUORBEL_CONTACTS_CARD_VIEW_H

#include <string>
#include <vector>

#include "contacts/card.h"

struct ShownProperty {
  std::string label;               // "Phone (mobile)"
  std::vector<std::string> lines;  // the value, UTF-8, one line or more; no control characters
};

// Every property of the card with a value, in the card's order. A picture,
// a sound or a key is told by its size, not shown; Apple's X-ABLabel gives
// the type of the property of its group instead of a line of its own; the
// N property gives a line a name part.
std::vector<ShownProperty> shown_properties(const Card& card);

struct CardEmail {
  std::string address;
  std::string type;  // "work", "home, preferred"; "" when the card says none
};

// The card's e-mail addresses, in its order.
std::vector<CardEmail> card_emails(const Card& card);

// The card's formatted name (FN), as text; "" when it has none.
std::string card_full_name(const Card& card);

#endif  // QUORBEL_CONTACTS_CARD_VIEW_H
