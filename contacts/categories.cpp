/*
 * Turns category names into the bits of a record's mask, slot k being bit k. categories_by_name
 * passes each name through filed_category_name, which trims and converts it, then through
 * category_slot, which looks for it in the table before claiming a blank slot. The table is shared
 * state: a slot claimed for one name is found again by the next. adopt_category_names instead
 * fills the table slot by slot, keeping the numbers.
 */
#include "contacts/categories.h"

#include <cstring>

#include "contacts/text_util.h"
#include "contacts/transliterate.h"
#include "platform/text.h"

namespace {

// Whether a slot's name is `name`, ASCII letter case aside: the same
// letters up to the name's end, and the slot's name ends there too.
bool slot_is_named(const char (&slot_name)[kCategoryNameLength + 1], std::string_view name) {
  // The callers cut `name` to kCategoryNameLength first, which keeps i within the slot.
  size_t i = 0;
  while (i < name.size() && (slot_name[i] == name[i] || ascii_upper(slot_name[i]) == ascii_upper(name[i]))) ++i;
  // "Fam" against "Family" stops at i = 3, where the slot still holds a letter, so it is no match.
  return i == name.size() && (i == kCategoryNameLength || slot_name[i] == 0);
}

}  // namespace

std::string category_pc_name(std::string_view utf8) {
  std::string pc;
  transliterate_to_pc(utf8, pc);
  // Cut after the conversion: a cut counted in UTF-8 bytes could split a character.
  if (pc.size() > static_cast<size_t>(kCategoryNameLength)) pc.resize(kCategoryNameLength);
  return pc;
}

bool is_category_number(std::string_view text) { return text.size() == 1 && text[0] >= '1' && text[0] <= '8'; }

CategoryMask categories_named(const CategoryTable& table, std::string_view name) {
  if (name.empty()) return 0;
  if (name.size() > kCategoryNameLength) name = name.substr(0, kCategoryNameLength);
  CategoryMask mask = 0;
  for (int k = 0; k < kCategoryCount; ++k)
    if (slot_is_named(table.names[k], name)) mask = static_cast<CategoryMask>(mask | 1u << k);
  return mask;
}

int named_category_slot(const CategoryTable& table, std::string_view name) {
  if (name.empty()) return -1;
  if (name.size() > kCategoryNameLength) name = name.substr(0, kCategoryNameLength);
  for (int k = 0; k < kCategoryCount; ++k)
    if (slot_is_named(table.names[k], name)) return k;
  return -1;
}

int category_slot(CategoryTable& table, std::string_view name, CategoryMask in_use) {
  if (name.empty()) return -1;
  // The whole table is searched before a blank is taken, or a name held in slot 5 would be entered
  // again in a blank slot 1.
  int named = named_category_slot(table, name);
  if (named >= 0) return named;
  if (name.size() > kCategoryNameLength) name = name.substr(0, kCategoryNameLength);
  for (int k = 0; k < kCategoryCount; ++k) {
    if (table.names[k][0] != 0 || (in_use & (1u << k)) != 0) continue;
    // The slot is one byte longer than the longest name, so clearing it first leaves a 0 after
    // whatever is copied.
    std::memset(table.names[k], 0, sizeof table.names[k]);
    std::memcpy(table.names[k], name.data(), name.size());
    return k;
  }
  return -1;
}

std::optional<std::string_view> filed_category_name(std::string_view name, std::string& pc, MappedContact* mapped) {
  std::string_view n = trim_blanks(name);
  // Google's and Android's own groups ("* myContacts", "* starred", "My
  // Contacts", "Starred in Android") are not the user's.
  if (n.empty() || (n.size() >= 2 && n[0] == '*' && n[1] == ' ') || starts_nocase(n, "SYSTEM GROUP:") ||
      equals_ascii_nocase(n, "MYCONTACTS") || equals_ascii_nocase(n, "STARRED") ||
      equals_ascii_nocase(n, "MY CONTACTS") || equals_ascii_nocase(n, "STARRED IN ANDROID"))
    return std::nullopt;
  // Plain ASCII is the list's text as it is.
  if (printable_ascii(n)) return n;
  pc.clear();
  int replaced = transliterate_to_pc(n, pc, mapped != nullptr ? &mapped->replaced_text : nullptr);
  if (mapped != nullptr) mapped->replaced += replaced;
  // The view lasts only until the caller uses `pc` again, as categories_by_name does for its next
  // name.
  return std::string_view(pc);
}

CategoryMask categories_by_name(const Contact& c, CategoryTable& table, MappedContact& m, CategoryMask in_use) {
  CategoryMask mask = 0;
  std::string pc;
  for (std::string_view name : c.categories) {
    std::optional<std::string_view> filed = filed_category_name(name, pc, &m);
    if (!filed) continue;
    std::string_view n = trim_blanks(name), pc_name = *filed;
    int k = category_slot(table, pc_name, in_use);
    if (k < 0) {
      if (!m.no_slot.empty()) m.no_slot.append(", ");
      m.no_slot.append(n);
      ++m.no_slot_count;
      continue;
    }
    // pc_name still has its full length, because category_slot shortens its own copy of the view.
    // A name of 16 characters is listed as cut, one of exactly 10 counts as whole.
    if (pc_name.size() > static_cast<size_t>(kCategoryNameLength))
      m.cut_categories.push_back(CutCategory{k, std::string(n), std::string(pc_name)});
    else
      m.whole_slots |= static_cast<CategoryMask>(1u << k);
    mask |= static_cast<CategoryMask>(1u << k);
  }
  return mask;
}

bool adopt_category_names(const Contact& c, CategoryTable& table) {
  char names[kCategoryCount][kCategoryNameLength];
  std::string pc;
  // This pass only converts and compares. Nothing is written until all eight slots agree, which is
  // what leaves the table untouched on a false return.
  for (int k = 0; k < kCategoryCount; ++k) {
    pc.clear();
    transliterate_to_pc(c.category_names[k], pc);
    std::memset(names[k], 0, sizeof names[k]);
    std::memcpy(names[k], pc.data(), pc.size() < sizeof names[k] ? pc.size() : sizeof names[k]);
    size_t n = strnlen(table.names[k], kCategoryNameLength);
    // Letter case counts here, unlike in slot_is_named: "Work" and "WORK" disagree. So do "Work"
    // and an empty name, by their lengths 4 and 0.
    if (n != 0 && (n != strnlen(names[k], kCategoryNameLength) || std::memcmp(table.names[k], names[k], n) != 0))
      return false;
  }
  for (int k = 0; k < kCategoryCount; ++k) {
    if (table.names[k][0] != 0) continue;
    std::memset(table.names[k], 0, sizeof table.names[k]);
    std::memcpy(table.names[k], names[k], sizeof names[k]);
  }
  return true;
}
