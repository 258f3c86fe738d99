// CSV with a header row, RFC 4180: a state machine over the bytes, as
// Python's csv module has it, then the header's names decide what each
// column holds. Google, Outlook, Thunderbird and Quorbel each name their
// columns their own way; a name any of them uses is understood in any file.
#include "contacts/csv_reader.h"

#include <cstring>
#include <iterator>

#include "contacts/text_util.h"

namespace {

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
};

constexpr uint8_t kHome = 1, kCell = 2, kPreferred = 4;
constexpr int kGroups = 24;

enum class CsvState { StartRecord, StartField, InField, InQuotedField, QuoteInQuotedField };

struct Named {
  const char* name;  // lower case
  CsvRole role;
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

// Outlook's and Thunderbird's fixed addresses: each program names the same
// fields after each address's own word ("home street", "business city",
// "work zipcode").
struct AddressWord {
  const char* word;  // lower case, with its blank
  uint8_t group;
  uint8_t flags;
};

struct AddressField {
  const char* name;
  CsvRole role;
};

struct AddressColumns {
  const AddressWord* words;
  size_t word_count;
  const AddressField* fields;
  size_t field_count;
};

constexpr AddressWord kOutlookWords[] = {{"home ", 0, kHome}, {"business ", 1, 0}, {"other ", 2, 0}};
constexpr AddressField kOutlookFields[] = {
    {"street", kStreet}, {"street 2", kStreet2},    {"street 3", kStreet2},   {"address po box", kPoBox},
    {"city", kCity},     {"state", kRegion},        {"postal code", kPostcode}, {"country/region", kCountry},
};
constexpr AddressWord kThunderbirdWords[] = {{"home ", 0, kHome}, {"work ", 1, 0}};
constexpr AddressField kThunderbirdFields[] = {
    {"address", kStreet}, {"address 2", kStreet2}, {"city", kCity},
    {"state", kRegion},   {"zipcode", kPostcode},  {"country", kCountry},
};
constexpr AddressColumns kAddressColumns[] = {
    {kOutlookWords, std::size(kOutlookWords), kOutlookFields, std::size(kOutlookFields)},
    {kThunderbirdWords, std::size(kThunderbirdWords), kThunderbirdFields, std::size(kThunderbirdFields)},
};

// The column of one of those addresses, by its name.
bool fixed_address_column(std::string_view name, CsvColumn& column) {
  for (const AddressColumns& set : kAddressColumns) {
    for (size_t w = 0; w < set.word_count; ++w) {
      const AddressWord& word = set.words[w];
      size_t n = std::strlen(word.word);
      if (name.compare(0, n, word.word) != 0) continue;
      std::string_view field = name.substr(n);
      for (size_t f = 0; f < set.field_count; ++f) {
        if (field != set.fields[f].name) continue;
        column.role = set.fields[f].role;
        column.group = word.group;
        column.flags = word.flags;
        return true;
      }
    }
  }
  return false;
}

// Header names are compared in lower case, blanks around them cut.
void lower_name(std::string_view cell, std::string& out) {
  cell = trim_blanks(cell);
  if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = cell.substr(1, cell.size() - 2);
  out.assign(cell);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// Google's numbered columns: "address 2 - city", "phone 1 - value".
bool numbered(const std::string& name, const char* prefix, int& number, std::string_view& field) {
  size_t n = std::strlen(prefix);
  if (name.compare(0, n, prefix) != 0) return false;
  size_t i = n;
  number = 0;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') number = number * 10 + (name[i++] - '0');
  if (i == n || name.compare(i, 3, " - ") != 0) return false;
  field = std::string_view(name).substr(i + 3);
  return number >= 1;
}

CsvColumn column_for(const std::string& name, CsvLayout layout) {
  CsvColumn column{kNone, 0, 0};
  int number;
  std::string_view field;
  if (numbered(name, "address ", number, field)) {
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
  if (numbered(name, "e-mail ", number, field)) {
    if (field == "value") column.role = kEmail;
    return column;
  }
  if (numbered(name, "website ", number, field)) {
    if (field == "value") column.role = kWebsite;
    return column;
  }
  if (numbered(name, "custom field ", number, field) || numbered(name, "relation ", number, field) ||
      numbered(name, "event ", number, field) || numbered(name, "im ", number, field)) {
    if (field == "value") column.role = kOther;
    return column;
  }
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
  if (name.find("mail") != std::string::npos && name.find("type") == std::string::npos &&
      name.find("display") == std::string::npos && name.find("label") == std::string::npos)
    column.role = kEmail;
  return column;
}

// The delimiter of a header line: whichever of comma, semicolon and tab
// it has most of outside quotes (Outlook writes semicolons in some countries).
char guess_delimiter(const char* at, const char* end) {
  int commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  for (; at < end && (quoted || (*at != '\n' && *at != '\r')); ++at) {
    if (*at == '"')
      quoted = !quoted;
    else if (quoted)
      continue;
    else if (*at == ',')
      ++commas;
    else if (*at == ';')
      ++semicolons;
    else if (*at == '\t')
      ++tabs;
  }
  if (semicolons > commas && semicolons >= tabs) return ';';
  if (tabs > commas && tabs > semicolons) return '\t';
  return ',';
}

std::string_view cell(const ContactReader& r, size_t i) {
  uint32_t begin = i == 0 ? 0 : r.cell_ends[i - 1];
  return std::string_view(r.cells).substr(begin, r.cell_ends[i] - begin);
}

bool has(const std::vector<std::string>& names, const char* name) {
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

CsvLayout layout_of(const std::vector<std::string>& names) {
  if (names.empty()) return CsvLayout::Other;
  if (has(names, "category numbers") ||
      (names.size() >= 4 && names[0] == "last name" && names[1] == "first name" && names[2] == "middle name"))
    return CsvLayout::Quorbel;
  if (names[0] == "first name" &&
      (has(names, "labels") || has(names, "address 1 - street") || has(names, "phone 1 - value")))
    return CsvLayout::GoogleCurrent;
  if (names[0] == "name" && has(names, "given name")) return CsvLayout::GoogleOld;
  if (has(names, "home street") || has(names, "business street")) return CsvLayout::Outlook;
  if (has(names, "primary email") || has(names, "home zipcode")) return CsvLayout::Thunderbird;
  return CsvLayout::Other;
}

// Appends one piece of a cell that holds several (Google's " ::: ").
void add_phone(Contact& c, std::string_view number, uint8_t flags) {
  number = trim_blanks(number);
  if (number.empty()) return;
  ContactPhone p;
  p.number = number;
  p.home = (flags & kHome) != 0;
  p.cell = (flags & kCell) != 0;
  p.preference = (flags & kPreferred) != 0 ? 1 : 0;
  c.phones.push_back(p);
}

// Two cells of one address line as one: "12 Palm Ave", "Unit 4".
std::string_view joined(Contact& c, std::string_view first, std::string_view second) {
  if (first.empty()) return second;
  std::string& both = owned_text(c);
  both.assign(first).append(", ").append(second);
  return both;
}

// The part of an address each address role fills, from kStreet to kCountry.
constexpr std::string_view ContactAddress::*kAddressParts[] = {
    &ContactAddress::street, &ContactAddress::extended, &ContactAddress::extended, &ContactAddress::po_box,
    &ContactAddress::city,   &ContactAddress::region,   &ContactAddress::postcode, &ContactAddress::country,
};
static_assert(std::size(kAddressParts) == kCountry - kStreet + 1, "one part for each address role");

uint8_t type_flags(std::string_view type) {
  type = trim_blanks(type);
  uint8_t flags = 0;
  if (!type.empty() && type.front() == '*') {
    flags |= kPreferred;
    type = trim_blanks(type.substr(1));
  }
  if (starts_nocase(type, "HOME")) flags |= kHome;
  if (starts_nocase(type, "MOBILE") || starts_nocase(type, "CELL")) flags |= kCell;
  return flags;
}

}  // namespace

ReadStep read_csv_row(ContactReader& r) {
  for (;;) {
    r.cells.clear();
    r.cell_ends.clear();
    if (r.at >= r.end) return ReadStep::End;
    int start_line = r.line;
    CsvState state = CsvState::StartRecord;
    const char* at = r.at;
    const char* end = r.end;
    const char d = r.delimiter;
    bool done = false;
    while (!done) {
      if (at == end) {
        if (state == CsvState::InQuotedField) {
          read_failed(r, start_line, "a quoted field that begins in this record is never closed");
          r.at = at;
          return ReadStep::Malformed;
        }
        if (state != CsvState::StartRecord) r.cell_ends.push_back(static_cast<uint32_t>(r.cells.size()));
        break;
      }
      char c = *at;
      switch (state) {
        case CsvState::StartRecord:
          if (c == '\r' || c == '\n') {
            // A blank line: no record at all.
            if (c == '\n') ++r.line;
            ++at;
            start_line = r.line;
            continue;
          }
          state = CsvState::StartField;
          continue;
        case CsvState::StartField:
          if (c == '"') {
            state = CsvState::InQuotedField;
            ++at;
          } else if (c == d) {
            r.cell_ends.push_back(static_cast<uint32_t>(r.cells.size()));
            ++at;
          } else if (c == '\r' || c == '\n') {
            r.cell_ends.push_back(static_cast<uint32_t>(r.cells.size()));
            done = true;
          } else {
            state = CsvState::InField;
          }
          continue;
        case CsvState::InField: {
          // A run of plain bytes at once.
          const char* run = at;
          while (at < end && *at != d && *at != '\r' && *at != '\n') ++at;
          r.cells.append(run, at - run);
          if (at < end && *at == d) {
            r.cell_ends.push_back(static_cast<uint32_t>(r.cells.size()));
            ++at;
            state = CsvState::StartField;
          } else if (at < end) {
            r.cell_ends.push_back(static_cast<uint32_t>(r.cells.size()));
            done = true;
          }
          continue;
        }
        case CsvState::InQuotedField: {
          const char* run = at;
          while (at < end && *at != '"') {
            if (*at == '\n') ++r.line;
            ++at;
          }
          r.cells.append(run, at - run);
          if (at < end) {
            ++at;
            state = CsvState::QuoteInQuotedField;
          }
          continue;
        }
        case CsvState::QuoteInQuotedField:
          if (c == '"') {
            r.cells.push_back('"');
            ++at;
            state = CsvState::InQuotedField;
          } else if (c == d) {
            r.cell_ends.push_back(static_cast<uint32_t>(r.cells.size()));
            ++at;
            state = CsvState::StartField;
          } else if (c == '\r' || c == '\n') {
            r.cell_ends.push_back(static_cast<uint32_t>(r.cells.size()));
            done = true;
          } else {
            read_failed(r, r.line, "text after the closing quote of a field");
            r.at = at;
            return ReadStep::Malformed;
          }
          continue;
      }
    }
    // The record's line end: CR LF, LF or a lone CR.
    if (at < end && *at == '\r') ++at;
    if (at < end && *at == '\n') ++at;
    if (done) ++r.line;
    r.at = at;
    if (r.cell_ends.empty()) continue;
    r.row_line = start_line;
    return ReadStep::Contact;
  }
}

bool start_csv(ContactReader& r) {
  r.delimiter = guess_delimiter(r.at, r.end);
  int header_line = r.line;
  ReadStep step = read_csv_row(r);
  if (step == ReadStep::Malformed) return false;
  if (step == ReadStep::End) {
    read_failed(r, header_line, "no header row: the file is empty");
    return false;
  }
  std::vector<std::string> names(r.cell_ends.size());
  for (size_t i = 0; i < names.size(); ++i) lower_name(cell(r, i), names[i]);
  r.layout = layout_of(names);
  r.columns.clear();
  bool any_name = false;
  for (const std::string& name : names) {
    CsvColumn column = column_for(name, r.layout);
    if (column.role == kGiven || column.role == kMiddle || column.role == kFamily || column.role == kFormatted)
      any_name = true;
    r.columns.push_back(column);
  }
  if (!any_name) {
    read_failed(r, header_line,
              "the header row names no name column (such as First Name, Last Name or Name): not a contacts CSV file");
    return false;
  }
  return true;
}

ReadStep read_csv_contact(ContactReader& r, Contact& c) {
  ReadStep step = read_csv_row(r);
  if (step != ReadStep::Contact) return step;
  const int line = r.row_line;
  c.line = line;
  size_t count = r.cell_ends.size();
  if (count > r.columns.size()) {
    for (size_t i = r.columns.size(); i < count; ++i) {
      if (!trim_blanks(cell(r, i)).empty()) {
        read_failed(r, line,
                  "a record of " + std::to_string(count) + " fields, but the header names " +
                      std::to_string(r.columns.size()));
        return ReadStep::Malformed;
      }
    }
    count = r.columns.size();
  }
  // The labels of numbered addresses and phones come first, wherever their
  // columns stand.
  uint8_t address_flags[kGroups] = {}, phone_flags[kGroups] = {};
  ContactAddress addresses[kGroups];
  bool used[kGroups] = {};
  std::string_view year, month, day;
  for (size_t i = 0; i < count; ++i) {
    const CsvColumn& col = r.columns[i];
    if (col.role == kAddressType) address_flags[col.group] = type_flags(cell(r, i));
    if (col.role == kPhoneType) phone_flags[col.group] = type_flags(cell(r, i));
  }
  const bool google = r.layout == CsvLayout::GoogleCurrent || r.layout == CsvLayout::GoogleOld;
  const bool quorbel = r.layout == CsvLayout::Quorbel;
  for (size_t i = 0; i < count; ++i) {
    const CsvColumn& col = r.columns[i];
    std::string_view v = cell(r, i);
    // Quorbel's own cells are the record's bytes: nothing is trimmed.
    if (v.empty() || (!quorbel && trim_blanks(v).empty())) continue;
    ContactAddress& a = addresses[col.group];
    switch (col.role) {
      case kGiven: c.given = v; break;
      case kMiddle: c.middle = v; break;
      case kFamily: c.family = v; break;
      case kPrefix: c.prefix = v; break;
      case kSuffix: c.suffix = v; break;
      case kFormatted: c.formatted = v; break;
      case kNickname: c.lost |= kLostNickname; break;
      case kOrganisation:
        c.organisation = v;
        c.lost |= kLostOrganisation;
        break;
      case kTitle: c.lost |= kLostTitle; break;
      case kBirthday: c.birthday = trim_blanks(v); break;
      case kExactBirthday:
        c.has_exact_birthday = true;
        c.exact_birthday = v;
        break;
      case kBirthYear: year = trim_blanks(v); break;
      case kBirthMonth: month = trim_blanks(v); break;
      case kBirthDay: day = trim_blanks(v); break;
      case kNote: c.note = v; break;
      case kCategories: {
        std::string_view rest = v, piece;
        const char* separator = google || quorbel ? " ::: " : ";";
        while (next_piece(rest, separator, piece)) {
          if (!quorbel) piece = trim_blanks(piece);
          if (!piece.empty()) c.categories.push_back(piece);
        }
        break;
      }
      case kEmail: c.lost |= kLostEmail; break;
      case kWebsite: c.lost |= kLostWebsite; break;
      case kPhoto: c.lost |= kLostPhoto; break;
      case kOther: c.lost |= kLostOther; break;
      case kStreet:
      case kStreet2:
      case kExtended:
      case kPoBox:
      case kCity:
      case kRegion:
      case kPostcode:
      case kCountry: {
        std::string_view& part = a.*kAddressParts[col.role - kStreet];
        // Street lines and apartments may come in two cells each.
        part = col.role <= kExtended ? joined(c, part, v) : v;
        used[col.group] = true;
        if (col.role == kStreet || col.role == kCity) a.home = a.home || (col.flags & kHome) != 0;
        break;
      }
      case kPhone: {
        uint8_t flags = col.flags | phone_flags[col.group];
        if (quorbel) {
          c.phones.emplace_back();
          c.phones.back().number = v;
          break;
        }
        std::string_view rest = v, piece;
        while (next_piece(rest, " ::: ", piece)) add_phone(c, piece, flags);
        break;
      }
      case kCategoryNumbers:
        c.has_category_numbers = true;
        for (char d : v)
          if (d >= '1' && d <= '8') c.category_numbers |= static_cast<uint8_t>(1u << (d - '1'));
        break;
      case kCategoryName:
        if (r.first_row) c.category_names[col.group] = v;
        break;
      default: break;
    }
  }
  if (quorbel) {
    // The numbers column is there even when a record is in no category.
    for (const CsvColumn& col : r.columns) {
      if (col.role == kCategoryNumbers) c.has_category_numbers = true;
      if (col.role == kCategoryName && r.first_row) c.has_category_names = true;
    }
  }
  r.first_row = false;
  if (!year.empty() || !month.empty() || !day.empty()) {
    std::string& b = owned_text(c);
    b.assign(year.empty() ? "-" : year);
    b.append("-").append(month.size() == 1 ? "0" : "").append(month);
    b.append("-").append(day.size() == 1 ? "0" : "").append(day);
    c.birthday = b;
  }
  for (int g = 0; g < kGroups; ++g) {
    if (!used[g]) continue;
    ContactAddress& a = addresses[g];
    a.home = a.home || (address_flags[g] & kHome) != 0;
    a.preference = (address_flags[g] & kPreferred) != 0 ? 1 : 0;
    c.addresses.push_back(a);
  }
  return ReadStep::Contact;
}
