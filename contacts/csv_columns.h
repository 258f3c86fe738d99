// The column vocabulary of contacts CSV: what a header's names say each
// column holds, and which program's layout a header is. Google, Outlook,
// Thunderbird and Quorbel each name their columns their own way; a name
// any of them uses is understood in any file.
#ifndef QUORBEL_CONTACTS_CSV_COLUMNS_H
#define QUORBEL_CONTACTS_CSV_COLUMNS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/reader_state.h"

enum CsvRole : uint8_t {
  kNone,
  kGiven,
  kMiddle,
  kFamily,
  kPrefix,
  kSuffix,
  kFormatted,
  kNickname,
  kOrganisation,
  kTitle,
  kBirthday,
  kExactBirthday,  // Quorbel's own: the record's birthday as it is
  kBirthYear,
  kBirthMonth,
  kBirthDay,
  kNote,
  kCategories,
  kEmail,
  kWebsite,
  kPhoto,
  kOther,
  kStreet,
  kStreet2,
  kExtended,
  kPoBox,
  kCity,
  kRegion,
  kPostcode,
  kCountry,
  kAddressType,  // Google's "Address 1 - Label": Home, Work, "* " for the primary one
  kPhone,
  kPhoneType,
  kCategoryNumbers,
  kCategoryName,  // group: which of the eight
  kLabel,         // a label or a copy of a column read (an e-mail's type, an address formatted whole)
};

// CsvColumn::flags
constexpr uint8_t kHome = 1, kCell = 2, kPreferred = 4;
// Google numbers its addresses and phones; a number past this shares the last group.
constexpr int kGroups = 24;

// A header cell as its name is compared: blanks and quotes around it cut,
// in small letters.
std::string csv_header_name(std::string_view cell);

// The layout of a header, from its names (as csv_header_name gives them).
CsvLayout csv_layout_of(const std::vector<std::string>& names);

// What the column of that name holds in that layout.
CsvColumn csv_column_for(const std::string& name, CsvLayout layout);

#endif  // QUORBEL_CONTACTS_CSV_COLUMNS_H
