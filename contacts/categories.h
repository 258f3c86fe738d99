// The list's eight categories as the codecs meet them: names found in a
// table (letter case aside) or given a blank slot, a contact's category
// names turned into a record's mask, and the table that Quorbel's own
// exports carry taken over.
#ifndef QUORBEL_CONTACTS_CATEGORIES_H
#define QUORBEL_CONTACTS_CATEGORIES_H

#include <optional>
#include <string>
#include <string_view>

#include "contacts/contact.h"
#include "contacts/map_record.h"
#include "store/record.h"

// A name (UTF-8) as the table holds it: in code page 437, at most 10
// characters.
std::string category_pc_name(std::string_view utf8);

// Whether a command line's category is a number: one digit 1 to 8.
bool is_category_number(std::string_view text);

// The categories whose name is `pc_name` (code page 437), letter case
// aside; a name longer than 10 characters counts by its first 10. None
// for an empty name: a blank slot has no name.
CategoryMask categories_named(const CategoryTable& table, std::string_view pc_name);

// The slot (0 to 7) of a category name in code page 437: the first whose
// name it is, else the first blank one that no record is filed under (the
// slots of `in_use`), which then takes the name (up to 10 characters): a
// blank slot in use is the user's own category, which a name would
// silently rename. -1 when no slot is left.
int category_slot(CategoryTable& table, std::string_view pc_name, CategoryMask in_use = 0);

// The first slot whose name a category name in code page 437 is, as
// category_slot finds it; -1 for none (no blank one is taken).
int named_category_slot(const CategoryTable& table, std::string_view pc_name);

// A contact's category name (UTF-8) as the list files it: without the
// blanks around it and in code page 437, whole (a slot holds its first 10
// characters). A view of `name` itself when that is plain ASCII, else of
// `pc`, which takes it transliterated; the characters the code page lacks
// are counted in `mapped` when it is given. None for what is no category
// of the user's: a blank name, and the groups Google and Android give every
// contact.
std::optional<std::string_view> filed_category_name(std::string_view name, std::string& pc,
                                                    MappedContact* mapped = nullptr);

// The record's categories from the names the contact gives (UTF-8). A name
// that finds no slot is told in mapped.no_slot; which slots names went to
// whole, and which names went to one cut to 10 characters, in
// mapped.whole_slots and mapped.cut_categories.
CategoryMask categories_by_name(const Contact& contact, CategoryTable& table, MappedContact& mapped,
                                CategoryMask in_use = 0);

// The eight names a Quorbel export carries, taken when they agree with the
// table's: each slot blank in the table or holding the same name. Then the
// file's category numbers hold as they are, and its names fill the blank
// slots. False, with the table as it was, when they disagree.
bool adopt_category_names(const Contact& contact, CategoryTable& table);

#endif  // QUORBEL_CONTACTS_CATEGORIES_H
