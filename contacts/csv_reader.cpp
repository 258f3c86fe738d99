// CSV with a header row, one row a contact: the rows as csv_rows.h reads
// them, the columns as csv_columns.h names them.
#include "contacts/csv_reader.h"

#include <iterator>
#include <unordered_map>

#include "contacts/csv_columns.h"
#include "contacts/csv_rows.h"
#include "contacts/text_util.h"
#include "store/record.h"

namespace {

// One phone of a cell, which may hold several (Google's " ::: ").
void add_phone(Contact& c, std::string_view number, uint8_t flags, const char* kind) {
  // A piece that is blank after trimming adds no phone, so an empty part between two separators
  // leaves no entry behind.
  number = trim_blanks(number);
  if (number.empty()) return;
  ContactPhone p;
  p.number = number;
  p.home = (flags & kHome) != 0;
  p.cell = (flags & kCell) != 0;
  // Here 1 marks the preferred phone and 0 means no preference; chosen_phone looks only at values
  // above 0 before it falls back to home and mobile.
  p.preference = (flags & kPreferred) != 0 ? 1 : 0;
  p.kind = kind;
  c.phones.push_back(p);
}

// What a phone's column name or label says beside home and mobile, for
// its card: "Business Fax", "Work Fax", "Pager".
const char* phone_kind(std::string_view words) {
  // Finds a word anywhere in the text, in capitals or small letters. Adding to i, rather than
  // subtracting the sizes, keeps the unsigned bound right when the text is shorter than the word.
  auto has = [&](std::string_view w) {
    for (size_t i = 0; i + w.size() <= words.size(); ++i)
      if (equals_ascii_nocase(words.substr(i, w.size()), w)) return true;
    return false;
  };
  const bool work = has("work") || has("business") || has("company");
  // Fax is tested first and is the one kind that keeps the work mark beside it: "Business Fax"
  // gives "WORK,FAX", while a work pager gives plain "PAGER".
  if (has("fax")) return work ? "WORK,FAX" : "FAX";
  if (has("pager")) return "PAGER";
  if (has("car")) return "CAR";
  return work ? "WORK" : "";
}

// Two cells of one address line as one: "12 Palm Ave", "Unit 4".
std::string_view joined(Contact& c, std::string_view first, std::string_view second) {
  if (first.empty()) return second;
  // The result is a view that the address keeps after this returns, so the joined text goes into a
  // string got from owned_text and not into a local one.
  std::string& both = owned_text(c);
  both.assign(first).append(", ").append(second);
  return both;
}

// The part of an address each address role fills, from kStreet to kCountry.
constexpr std::string_view ContactAddress::*kAddressParts[] = {
    &ContactAddress::street, &ContactAddress::extended, &ContactAddress::extended, &ContactAddress::po_box,
    &ContactAddress::city,   &ContactAddress::region,   &ContactAddress::postcode, &ContactAddress::country,
};
// kAddressParts is indexed by role minus kStreet, so its entries must follow the order of CsvRole.
// This checks their number, not their order.
static_assert(std::size(kAddressParts) == kCountry - kStreet + 1, "one part for each address role");

// Turns a label cell into column flags. "* Home" gives kPreferred and kHome, 4 + 1 = 5; "Work"
// gives 0. Only the start of the text is compared, so "Home Fax" counts as home too.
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

// Prepares all that read_csv_contact relies on: the delimiter, the layout, a role for each column
// and the labels of custom values. It must have returned true before the first contact is read.
bool start_csv(ContactReader& r) {
  r.delimiter = guess_delimiter(r.at, r.end);
  int header_line = r.line;
  ReadStep step = read_csv_row(r);
  // read_csv_row has set the error already for a malformed row; for the end of the text it sets
  // none, so that case gets its message here.
  if (step == ReadStep::Malformed) return false;
  if (step == ReadStep::End) {
    read_failed(r, header_line, "no header row: the file is empty");
    return false;
  }
  std::vector<std::string> names(r.cell_ends.size());
  r.header.resize(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    // The name is kept in two forms: the normalised one to look up roles, and the trimmed original
    // in r.header, to show as a label. Both are copies, since the next row overwrites the cells.
    names[i] = csv_header_name(csv_cell(r, i));
    r.header[i].assign(trim_blanks(csv_cell(r, i)));
  }
  // The layout comes from the whole header and must be known before the columns, because the same
  // name may be looked up differently in each layout.
  r.layout = csv_layout_of(names);
  r.columns.clear();
  bool any_name = false;
  for (const std::string& name : names) {
    CsvColumn column = csv_column_for(name, r.layout);
    if (column.role == kGiven || column.role == kMiddle || column.role == kFamily || column.role == kFormatted)
      any_name = true;
    r.columns.push_back(column);
  }
  // Google's "Custom Field 1 - Value" beside its "Custom Field 1 - Label"
  // (or "- Type"): the label names the value.
  r.label_of.assign(names.size(), -1);
  // The keys are views into names, which must not change while the index is in use. When a name
  // occurs twice, emplace keeps the first column.
  std::unordered_map<std::string_view, int> index;
  for (size_t i = 0; i < names.size(); ++i) index.emplace(names[i], static_cast<int>(i));
  constexpr std::string_view kValue = " - value";
  for (size_t i = 0; i < names.size(); ++i) {
    std::string_view name = names[i];
    // Only columns of role kOther that have some text before " - value" look for a label. "custom
    // field 1 - value" has the stem "custom field 1" and tries "custom field 1 - label", then
    // "custom field 1 - type".
    if (r.columns[i].role != kOther || name.size() <= kValue.size() ||
        name.substr(name.size() - kValue.size()) != kValue)
      continue;
    std::string stem(name.substr(0, name.size() - kValue.size()));
    for (const char* label : {" - label", " - type"}) {
      auto found = index.find(stem + label);
      if (found != index.end()) {
        r.label_of[i] = found->second;
        break;
      }
    }
  }
  if (!any_name) {
    // A text taken for CSV only because it was nothing else, with no
    // column to its first line, was not meant as CSV (a PDF, a letter).
    if (r.format_found && (r.binary || names.size() == 1))
      read_failed(r, header_line,
                  std::string(r.binary ? "binary data, " : "") +
                      "not a contacts file: a vCard begins with BEGIN:VCARD, an abook file with [format], a CSV "
                      "file with a header row that "
                      "names its columns (such as First Name, Last Name or Name)");
    else
      read_failed(r, header_line,
                  "the header row names no name column (such as First Name, Last Name or Name): not a contacts CSV "
                  "file");
    return false;
  }
  return true;
}

std::vector<std::string> csv_columns_not_read(const ContactReader& r) {
  std::vector<std::string> names;
  for (size_t i = 0; i < r.columns.size(); ++i) {
    // The mark is set by read_csv_contact as rows go by, so the list is complete only after the
    // last row. A third column without a name is given as "column 3 (no name)".
    if (!r.columns[i].unread_value) continue;
    names.push_back(i < r.header.size() && !r.header[i].empty() ? r.header[i]
                                                                 : "column " + std::to_string(i + 1) + " (no name)");
  }
  return names;
}

// Works in two passes over the row: labels first, then values by role. Birthday parts and
// addresses are gathered in locals and added at the end, since their columns may stand in any
// order.
ReadStep read_csv_contact(ContactReader& r, Contact& c) {
  ReadStep step = read_csv_row(r);
  if (step != ReadStep::Contact) return step;
  const int line = r.row_line;
  c.line = line;
  size_t count = r.cell_ends.size();
  if (count > r.columns.size()) {
    // Blank cells past the header are let go: with three columns, "a,b,c,," has five cells and is
    // read as three. Text in such a cell has no column to belong to, and fails the row.
    for (size_t i = r.columns.size(); i < count; ++i) {
      if (!trim_blanks(csv_cell(r, i)).empty()) {
        read_failed(r, line,
                  "a record of " + std::to_string(count) + " fields, but the header names " +
                      std::to_string(r.columns.size()));
        return ReadStep::Malformed;
      }
    }
    // A row shorter than the header is accepted: the loops stop at count, and the missing cells
    // are as if empty.
    count = r.columns.size();
  }
  // The labels of numbered addresses and phones come first, wherever their
  // columns stand.
  uint8_t address_flags[kGroups] = {}, phone_flags[kGroups] = {};
  std::string_view phone_labels[kGroups];
  // One slot for each numbered group, fresh for every row. The value loop takes
  // addresses[col.group] for every column, whatever its role, so each column's group must stay
  // below kGroups.
  ContactAddress addresses[kGroups];
  bool used[kGroups] = {};
  std::string_view year, month, day;
  for (size_t i = 0; i < count; ++i) {
    const CsvColumn& col = r.columns[i];
    if (col.role == kAddressType) address_flags[col.group] = type_flags(csv_cell(r, i));
    if (col.role == kPhoneType) {
      phone_flags[col.group] = type_flags(csv_cell(r, i));
      phone_labels[col.group] = csv_cell(r, i);
    }
  }
  const bool google = r.layout == CsvLayout::GoogleCurrent || r.layout == CsvLayout::GoogleOld;
  const bool quorbel = r.layout == CsvLayout::Quorbel;
  c.quorbel_own = quorbel;
  std::vector<RowValue>& more = r.row_values;
  // The list belongs to the reader and is reused, so what it holds is this contact's only until
  // the next row is read.
  more.clear();
  auto column = [&](size_t i) -> std::string_view {
    static const std::string none;
    return i < r.header.size() ? std::string_view(r.header[i]) : std::string_view(none);
  };
  for (size_t i = 0; i < count; ++i) {
    const CsvColumn& col = r.columns[i];
    std::string_view v = csv_cell(r, i);
    // The ' that guards a formula-like cell in the layouts Quorbel writes.
    if ((quorbel || google) && v.size() > 1 && v[0] == '\'' && needs_formula_guard(v.substr(1))) v.remove_prefix(1);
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
      case kNickname:
        c.lost |= kLostNickname;
        more.push_back({"NICKNAME", "", "", v});
        break;
      case kOrganisation:
        // Kept although it is flagged as lost: contact_names compares it with the formatted name,
        // and leaves a name equal to it unsplit.
        c.organisation = v;
        c.lost |= kLostOrganisation;
        break;
      case kTitle:
        c.lost |= kLostTitle;
        more.push_back({"TITLE", "", "", v});
        break;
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
      case kEmail: {
        c.lost |= kLostEmail;
        const char* types = (col.flags & kHome) != 0 ? ((col.flags & kPreferred) != 0 ? "HOME,PREF" : "HOME")
                                                      : ((col.flags & kPreferred) != 0 ? "PREF" : "");
        std::string_view rest = v, piece;
        while (next_piece(rest, " ::: ", piece))
          if (!trim_blanks(piece).empty()) more.push_back({"EMAIL", types, "", trim_blanks(piece)});
        break;
      }
      case kWebsite:
        c.lost |= kLostWebsite;
        more.push_back({"URL", "", "", v});
        break;
      case kPhoto:
        c.lost |= kLostPhoto;
        more.push_back({"PHOTO;VALUE=uri", "", "", v});
        break;
      case kOther: {
        c.lost |= kLostOther;
        // The label is this row's cell in the column start_csv paired with this one. When there is
        // none, the row ends before it or it is blank, the column's own name stands in.
        int label = i < r.label_of.size() ? r.label_of[i] : -1;
        std::string_view named = label >= 0 && static_cast<size_t>(label) < count
                                     ? trim_blanks(csv_cell(r, static_cast<size_t>(label)))
                                     : std::string_view();
        more.push_back({nullptr, "", named.empty() ? column(i) : named, v});
        break;
      }
      case kStreet:
      case kStreet2:
      case kExtended:
      case kPoBox:
      case kCity:
      case kRegion:
      case kPostcode:
      case kCountry: {
        // The role's distance from kStreet picks the part: kCity is 4 places on and fills city.
        // Both kStreet2 and kExtended fill extended, which is why those are joined and not
        // overwritten.
        std::string_view& part = a.*kAddressParts[col.role - kStreet];
        // Street lines and apartments may come in two cells each.
        part = col.role <= kExtended ? joined(c, part, v) : v;
        used[col.group] = true;
        if (col.role == kStreet || col.role == kCity) a.home = a.home || (col.flags & kHome) != 0;
        break;
      }
      case kPhone: {
        uint8_t flags = col.flags | phone_flags[col.group];
        // Quorbel's own number is taken whole, neither trimmed nor split at " ::: ", so that the
        // record's bytes come back unchanged.
        if (quorbel) {
          c.phones.emplace_back();
          c.phones.back().number = v;
          break;
        }
        // A label in the row says more than the column's name, so it goes first: "Work Fax" as a
        // label gives "WORK,FAX" even under a column named just for its number.
        const char* kind = phone_kind(!phone_labels[col.group].empty() ? phone_labels[col.group] : column(i));
        std::string_view rest = v, piece;
        while (next_piece(rest, " ::: ", piece)) add_phone(c, piece, flags, kind);
        break;
      }
      case kCategoryNumbers:
        c.has_category_numbers = true;
        c.category_numbers |= category_mask_from_digits(v);
        break;
      case kCategoryName:
        if (r.first_row) c.category_names[col.group] = v;
        break;
      case kNone:
        // This mark is what csv_columns_not_read reports from. It is set only for cells that hold
        // something, so an unknown but empty column is not mentioned.
        r.columns[i].unread_value = true;
        more.push_back({nullptr, "", column(i), v});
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
  // Cleared only after the category names were taken, as both places above test it. A row refused
  // for too many fields returns earlier and leaves it set.
  r.first_row = false;
  if (!year.empty() || !month.empty() || !day.empty()) {
    std::string& b = owned_text(c);
    // 1980, 5 and 7 become "1980-05-07"; without the year, the lone "-" makes it "--05-07". Any
    // part present replaces a birthday read from a single column.
    b.assign(year.empty() ? "-" : year);
    b.append("-").append(month.size() == 1 ? "0" : "").append(month);
    b.append("-").append(day.size() == 1 ? "0" : "").append(day);
    c.birthday = b;
  }
  // Groups go in by number, so when no address is preferred or home, chosen_address falls back to
  // the lowest group that held text. A group with only a label adds no address.
  for (int g = 0; g < kGroups; ++g) {
    if (!used[g]) continue;
    ContactAddress& a = addresses[g];
    a.home = a.home || (address_flags[g] & kHome) != 0;
    a.preference = (address_flags[g] & kPreferred) != 0 ? 1 : 0;
    c.addresses.push_back(a);
  }
  return ReadStep::Contact;
}
