// The record is a view of its card. A record holds a few of a card's values,
// cut to their fields and in code page 437; the card holds them whole. This
// writes a record's changes into its card, field by field: a field whose
// record value still equals the base record (what the card made when it was
// read) leaves the card's value as it is, byte for byte; a field that
// differs replaces that part of the card. Every property the record has no
// field for stays as it is.
//
// The fields and what each writes when it changed:
//   last, first, middle name  N's family, given and additional names, and FN
//                             made anew of N's five parts (the card's own
//                             values of those the record did not change)
//   address                   the chosen ADR's street (its PO box and
//                             extended address go: the record's street held them)
//   city, state, zip code     the chosen ADR's city, region and postal code
//   phone number              the chosen TEL's value
//   birthday                  BDAY for a date; other text in X-QUORBEL-BIRTHDAY,
//                             with BDAY too when it reads as a US date
//   notes                     NOTE (every NOTE of the card, as the record joined them)
//   categories                CATEGORIES: the card's names of the categories the
//                             record is in (a name stands for the slot an import
//                             files it under) and those no slot holds, as they
//                             were; the list's names of the record's other ones
// The chosen ADR and TEL are the ones the import chose (map_record.h's rule).
//
// This is what an export writes for a record with a kept card, and what a
// sync writes into a server's card for a record's changes.
#ifndef QUORBEL_CONTACTS_CARD_MERGE_H
#define QUORBEL_CONTACTS_CARD_MERGE_H

#include "contacts/card.h"
#include "store/record.h"

// Writes into `card` the fields of `current` that differ from `base` (and
// N and FN into a card that lacks either: N of the record's names, FN of
// N); the category names come from `table`. Gives how many fields it wrote.
int merge_record_into_card(Card& card, const AddressRecord& base, const AddressRecord& current,
                           const CategoryTable& table);

// Quorbel's own properties on a card going out, so that an import of it
// into Quorbel gives the record back: X-QUORBEL-CATEGORIES, the record's
// category numbers (none without categories), and, with `with_names`, the
// eight names of the table in X-QUORBEL-CATEGORY-NAMES.
void mark_quorbel_categories(Card& card, const AddressRecord& record, const CategoryTable& table, bool with_names);

// The same properties as the content lines a card written whole ends with
// (before its END), for a kept card that goes out as it is.
void append_quorbel_category_lines(const AddressRecord& record, const CategoryTable& table, bool with_names,
                                   std::string& out);

#endif  // QUORBEL_CONTACTS_CARD_MERGE_H
