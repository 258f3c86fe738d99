// A record's changes written into the card it came from, and a new card for
// a record that has none. Only the properties behind the fields that
// changed are rewritten, and of a structured one (N, ADR) only the parts
// that changed; every other line keeps its bytes, groups and parameters.
//
// This is the sync engine's one way into a card's text, on the contacts
// code's card model (contacts/card.h, contacts/card_merge.h): a card as
// text in, a card as text out.
#ifndef QUORBEL_SYNC_CARD_MERGE_H
#define QUORBEL_SYNC_CARD_MERGE_H

#include <string>
#include <string_view>

#include "store/record.h"

// `card` with what changed from `base` to `now` written into it. The
// table gives the category names.
std::string merge_record_into_card(std::string_view card, const AddressRecord& base, const AddressRecord& now,
                                   const CategoryTable& table);

// The card a record goes up as when the server has none: its kept card
// `card` (made `base`) with the record's changes written in and `uid` as
// its UID, whatever UID, if any, the card came with; a card that cannot be
// read gives way to the record alone.
std::string card_for_upload(std::string_view card, const AddressRecord& base, const AddressRecord& now,
                            const CategoryTable& table, const std::string& uid);

// A vCard 3.0 of the record alone, with the UID `uid`.
std::string card_of_record(const AddressRecord& record, const CategoryTable& table, const std::string& uid);

// The card's UID, unescaped and trimmed; "" when it has none.
std::string card_uid(std::string_view card);

#endif  // QUORBEL_SYNC_CARD_MERGE_H
