// A card as a person reads it: each property under a label in plain words
// ("E-mail (work)", "Address (home)"), its value as text (unescaped,
// decoded, its components joined as an address or a name is written), and
// its e-mail addresses for the mail programs' address queries.
#ifndef QUORBEL_CONTACTS_CARD_VIEW_H
#define QUORBEL_CONTACTS_CARD_VIEW_H

#include <string>
#include <string_view>
#include <utility>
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

struct CardPhone {
  std::string number;
  std::string type;  // "mobile", "work, fax"; "" when the card says none
};

// The card's phone numbers, in its order.
std::vector<CardPhone> card_phones(const Card& card);

// The text of the card's first property of that name (NOTE, NICKNAME,
// URL), its lines joined by `between`; "" when it has none.
std::string card_first_text(const Card& card, std::string_view name, const char* between = " ");

// The components of the card's first property of that name (N, ORG),
// unescaped, plain; empty when it has none.
std::vector<std::string> card_components(const Card& card, std::string_view name);

// The columns of a CSV row or an abook entry that the card keeps under
// their own names (X-QUORBEL-COLUMN;X-NAME="Custom 1"): name and value.
std::vector<std::pair<std::string, std::string>> card_columns(const Card& card);

#endif  // QUORBEL_CONTACTS_CARD_VIEW_H
