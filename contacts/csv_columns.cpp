/*
 * Works out what each column of a contacts CSV file holds, going by its header alone. Header cells
 * first pass through csv_header_name, since the comparisons after it are exact and against
 * lowercase text. The full list of names then tells which program's layout the file has, and each
 * name is turned into a role, a group and flags. The layout alters just one role, the birthday;
 * otherwise any program's column names are understood in any file.
 */
#include "contacts/csv_columns.h"

#include <cstring>
#include <iterator>

#include "contacts/text_util.h"

namespace {

// A header that means one thing under several names has a row for each. Names are compared whole,
// so "phone" does not catch "phone number".
struct Named {
  const char* name;  // lower case
  CsvRole role;
  // Tells columns of the same role apart. Rows sharing a number count as the same phone: "mobile",
  // "mobile phone" and "mobile number" are all 3, and "fax number" shares 16 with "business fax".
  uint8_t group;
  uint8_t flags;
};

// Columns named the same by everyone, and Outlook's and Thunderbird's fixed
// phone columns.
constexpr Named kNamedColumns[] = {
    {"first name", kGiven, 0, 0},
    {"given name", kGiven, 0, 0},
    {"middle name", kMiddle, 0, 0},
    {"additional name", kMiddle, 0, 0},
    {"last name", kFamily, 0, 0},
    {"family name", kFamily, 0, 0},
    {"surname", kFamily, 0, 0},
    {"name prefix", kPrefix, 0, 0},
    {"title", kPrefix, 0, 0},
    {"name suffix", kSuffix, 0, 0},
    {"suffix", kSuffix, 0, 0},
    {"name", kFormatted, 0, 0},
    {"display name", kFormatted, 0, 0},
    {"full name", kFormatted, 0, 0},
    {"nickname", kNickname, 0, 0},
    {"nick", kNickname, 0, 0},
    {"organization name", kOrganisation, 0, 0},
    {"organization 1 - name", kOrganisation, 0, 0},
    {"organization", kOrganisation, 0, 0},
    {"organisation", kOrganisation, 0, 0},
    {"company", kOrganisation, 0, 0},
    {"organization title", kTitle, 0, 0},
    {"organization 1 - title", kTitle, 0, 0},
    {"job title", kTitle, 0, 0},
    {"birthday", kBirthday, 0, 0},
    {"birth year", kBirthYear, 0, 0},
    {"birth month", kBirthMonth, 0, 0},
    {"birth day", kBirthDay, 0, 0},
    {"notes", kNote, 0, 0},
    {"note", kNote, 0, 0},
    {"labels", kCategories, 0, 0},
    {"group membership", kCategories, 0, 0},
    {"categories", kCategories, 0, 0},
    {"photo", kPhoto, 0, 0},
    {"web page", kWebsite, 0, 0},
    {"web page 1", kWebsite, 0, 0},
    {"web page 2", kWebsite, 0, 0},
    {"personal web page", kWebsite, 0, 0},
    {"anniversary", kOther, 0, 0},
    // Quorbel's own layout, and plain names anyone may use.
    {"address", kStreet, 0, 0},
    {"street", kStreet, 0, 0},
    {"city", kCity, 0, 0},
    {"state", kRegion, 0, 0},
    {"province", kRegion, 0, 0},
    {"region", kRegion, 0, 0},
    {"zip code", kPostcode, 0, 0},
    {"zip", kPostcode, 0, 0},
    {"postal code", kPostcode, 0, 0},
    {"postcode", kPostcode, 0, 0},
    {"country", kCountry, 0, 0},
    {"category numbers", kCategoryNumbers, 0, 0},
    // Phones: Outlook's and Thunderbird's, each its own.
    {"primary phone", kPhone, 0, kPreferred},
    {"home phone", kPhone, 1, kHome},
    {"home phone 2", kPhone, 2, kHome},
    {"mobile phone", kPhone, 3, kCell},
    {"mobile number", kPhone, 3, kCell},
    {"mobile", kPhone, 3, kCell},
    {"business phone", kPhone, 4, 0},
    {"work phone", kPhone, 4, 0},
    {"business phone 2", kPhone, 5, 0},
    {"other phone", kPhone, 6, 0},
    {"car phone", kPhone, 7, 0},
    {"company main phone", kPhone, 8, 0},
    {"assistant's phone", kPhone, 9, 0},
    {"callback", kPhone, 10, 0},
    {"isdn", kPhone, 11, 0},
    {"pager", kPhone, 12, 0},
    {"pager number", kPhone, 12, 0},
    {"radio phone", kPhone, 13, 0},
    {"tty/tdd phone", kPhone, 14, 0},
    {"telex", kPhone, 15, 0},
    {"business fax", kPhone, 16, 0},
    {"home fax", kPhone, 17, kHome},
    {"other fax", kPhone, 18, 0},
    {"fax number", kPhone, 16, 0},
    {"phone", kPhone, 1, 0},
    {"telephone", kPhone, 1, 0},
    {"phone number", kPhone, 1, 0},
};

// The fixed addresses of Outlook, Thunderbird, Roundcube and others: the
// same fields after each address's own word ("home street", "business
// city", "work zipcode", "home zip"), each program with words and field
// names of its own, any of them understood in any file.
struct AddressWord {
  // The blank at the end is part of the match: it keeps "homepage" from counting as "home" and
  // leaves the field name without a blank in front.
  const char* word;  // lower case, with its blank
  uint8_t group;
  uint8_t flags;
};

struct AddressField {
  const char* name;
  CsvRole role;
};

constexpr AddressWord kAddressWords[] = {{"home ", 0, kHome}, {"business ", 1, 0}, {"work ", 1, 0}, {"other ", 2, 0}};
constexpr AddressField kAddressFields[] = {
    {"street", kStreet},         {"street 2", kStreet2},     {"street 3", kStreet2},      {"address", kStreet},
    {"address 2", kStreet2},     {"address po box", kPoBox}, {"po box", kPoBox},          {"city", kCity},
    {"state", kRegion},          {"province", kRegion},      {"region", kRegion},         {"state/province", kRegion},
    {"postal code", kPostcode},  {"zip", kPostcode},         {"zip code", kPostcode},     {"zipcode", kPostcode},
    {"postcode", kPostcode},     {"post code", kPostcode},   {"zip/postal code", kPostcode},
    {"country/region", kCountry}, {"country", kCountry},
};

// The column of one of those addresses, by its name.
bool fixed_address_column(std::string_view name, CsvColumn& column) {
  // Splits the name into word and field. "home zipcode" matches "home ", five characters long, and
  // leaves "zipcode", so it becomes a postcode in group 0 with kHome. "home phone" matches the
  // word too, but no address field, so the result is false with column untouched and the caller
  // goes on to the named columns.
  for (const AddressWord& word : kAddressWords) {
    size_t n = std::strlen(word.word);
    if (name.compare(0, n, word.word) != 0) continue;
    std::string_view field = name.substr(n);
    for (const AddressField& f : kAddressFields) {
      if (field != f.name) continue;
      column.role = f.role;
      column.group = word.group;
      column.flags = word.flags;
      return true;
    }
  }
  return false;
}

// Google's numbered columns: "address 2 - city", "phone 1 - value".
bool numbered(const std::string& name, const char* prefix, int& number, std::string_view& field) {
  // Needs prefix, digits, " - " and then the field, so "address 2 - city" gives 2 and "city". The
  // outputs may be written even when the result is false and should be read only after true.
  size_t n = std::strlen(prefix);
  if (name.compare(0, n, prefix) != 0) return false;
  size_t i = n;
  number = 0;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') number = number * 10 + (name[i++] - '0');
  // No digits after the prefix means a plain column such as "phone number", which is left for the
  // table of names.
  if (i == n || name.compare(i, 3, " - ") != 0) return false;
  // A view into name, valid only while that string lives and is unchanged.
  field = std::string_view(name).substr(i + 3);
  // Numbers count from 1 and callers subtract 1 to get a group, so 0 is refused.
  return number >= 1;
}

bool has(const std::vector<std::string>& names, const char* name) {
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

}  // namespace

std::string csv_header_name(std::string_view cell) {
  cell = trim_blanks(cell);
  // The length test comes first, so that an empty cell is not read and a lone quote is not taken
  // for both ends of a pair. Blanks are trimmed before this, not after, so those inside the quotes
  // stay.
  if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = cell.substr(1, cell.size() - 2);
  return ascii_lowered(cell);
}

// The order of the tests decides, as a file may satisfy several. Names are expected as
// csv_header_name gives them.
CsvLayout csv_layout_of(const std::vector<std::string>& names) {
  if (names.empty()) return CsvLayout::Other;
  if (has(names, "category numbers") ||
      (names.size() >= 4 && names[0] == "last name" && names[1] == "first name" && names[2] == "middle name"))
    return CsvLayout::Quorbel;
  // "first name" in front is not enough by itself: with "home street" and none of these three
  // columns, the file goes on to be Outlook.
  if (names[0] == "first name" &&
      (has(names, "labels") || has(names, "address 1 - street") || has(names, "phone 1 - value")))
    return CsvLayout::GoogleCurrent;
  if (names[0] == "name" && has(names, "given name")) return CsvLayout::GoogleOld;
  if (has(names, "home street") || has(names, "business street")) return CsvLayout::Outlook;
  if (has(names, "primary email") || has(names, "home zipcode")) return CsvLayout::Thunderbird;
  return CsvLayout::Other;
}

// The first rule that fits wins, from the strictest patterns to the loosest. The numbered forms
// return even when their field is unknown, leaving the role kNone, so that no later rule guesses
// at them. A name no rule knows also comes back as kNone.
CsvColumn csv_column_for(const std::string& name, CsvLayout layout) {
  CsvColumn column{kNone, 0, 0};
  int number;
  std::string_view field;
  if (numbered(name, "address ", number, field)) {
    // Number 2 becomes group 1. Numbers beyond kGroups all share the last group, which keeps the
    // group below kGroups.
    column.group = static_cast<uint8_t>(number - 1 < kGroups ? number - 1 : kGroups - 1);
    if (field == "street")
      column.role = kStreet;
    else if (field == "city")
      column.role = kCity;
    else if (field == "po box")
      column.role = kPoBox;
    else if (field == "region")
      column.role = kRegion;
    else if (field == "postal code")
      column.role = kPostcode;
    else if (field == "country")
      column.role = kCountry;
    else if (field == "extended address")
      column.role = kExtended;
    else if (field == "label" || field == "type")
      column.role = kAddressType;
    else if (field == "formatted")
      column.role = kLabel;  // the same address in one cell
    return column;
  }
  if (numbered(name, "phone ", number, field)) {
    column.group = static_cast<uint8_t>(number - 1 < kGroups ? number - 1 : kGroups - 1);
    if (field == "value")
      column.role = kPhone;
    else if (field == "label" || field == "type")
      column.role = kPhoneType;
    return column;
  }
  // A value's label ("E-mail 1 - Type: * Home") goes with the value.
  auto value_or_label = [&field](CsvRole value) {
    // field is captured by reference, so this sees whatever the latest call of numbered put there.
    return field == "value" ? value : field == "label" || field == "type" ? kLabel : kNone;
  };
  if (numbered(name, "e-mail ", number, field)) {
    column.role = value_or_label(kEmail);
    return column;
  }
  if (numbered(name, "website ", number, field)) {
    column.role = value_or_label(kWebsite);
    return column;
  }
  // The || stops at the first prefix that fits, so field belongs to that one.
  if (numbered(name, "custom field ", number, field) || numbered(name, "relation ", number, field) ||
      numbered(name, "event ", number, field) || numbered(name, "im ", number, field)) {
    column.role = value_or_label(kOther);
    return column;
  }
  // The length is checked before name[9] is read. "category 3" gives group 2, while "category
  // numbers" is too long and is left for the table.
  if (name.compare(0, 9, "category ") == 0 && name.size() == 10 && name[9] >= '1' && name[9] <= '8') {
    column.role = kCategoryName;
    column.group = static_cast<uint8_t>(name[9] - '1');
    return column;
  }
  if (fixed_address_column(name, column)) return column;
  for (const Named& n : kNamedColumns) {
    if (name == n.name) {
      column.role = n.role;
      column.group = n.group;
      column.flags = n.flags;
      // Quorbel keeps the record's birthday as it is, date or not.
      if (layout == CsvLayout::Quorbel && column.role == kBirthday) column.role = kExactBirthday;
      return column;
    }
  }
  // Outlook's "E-mail Address", "E-mail Type", "E-mail Display Name".
  if (name.find("mail") != std::string::npos)
    column.role = name.find("type") == std::string::npos && name.find("display") == std::string::npos &&
                          name.find("label") == std::string::npos
                      ? kEmail
                      : kLabel;
  return column;
}
