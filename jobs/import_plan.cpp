#include "jobs/import_plan.h"

#include <unordered_map>
#include <unordered_set>

#include "contacts/card.h"
#include "contacts/categories.h"
#include "contacts/charset.h"
#include "contacts/contact_reader.h"
#include "contacts/csv_reader.h"
#include "contacts/map_record.h"
#include "contacts/row_card.h"
#include "contacts/transliterate.h"
#include "platform/cp437.h"
#include "platform/text.h"
#include "store/identity.h"

namespace {

// The names that went to each slot in the import, to tell the ones that
// only their first 10 characters brought together ("Volunteers 2024" and
// "Volunteers 2025" are both "Volunteers").
struct SlotNames {
  CategoryMask whole = 0;  // a name went to it whole, or the list had named it before
  std::vector<CutCategory> cut[kCategoryCount];  // one a name, letter case aside
  std::unordered_set<std::string> folded[kCategoryCount];  // those names in small letters

  void add(const CutCategory& c) {
    if (folded[c.slot].insert(ascii_lowered(c.pc)).second) cut[c.slot].push_back(c);
  }
  void add(const MappedContact& m) {
    whole |= m.whole_slots;
    for (const CutCategory& c : m.cut_categories) add(c);
  }
};

// The categories every record of the import is filed under as well; a name
// takes a slot of the table. False, with the error, when one finds none.
bool extra_categories(const std::vector<std::string>& options, CategoryTable& table, CategoryMask in_use,
                      CategoryMask& extra, SlotNames& slot_names, std::string& error) {
  extra = 0;
  for (const std::string& option : options)
    if (is_category_number(option)) extra |= category_mask_from_digits(option);
  in_use |= extra;
  std::string pc;
  for (const std::string& option : options) {
    if (is_category_number(option)) continue;
    pc.clear();
    transliterate_to_pc(option, pc);
    int k = category_slot(table, pc, in_use);
    if (k < 0) {
      error = "--category " + option + ": all eight categories have other names";
      return false;
    }
    if (pc.size() > static_cast<size_t>(kCategoryNameLength))
      slot_names.add(CutCategory{k, option, pc});
    else
      slot_names.whole |= static_cast<CategoryMask>(1u << k);
    extra |= static_cast<CategoryMask>(1u << k);
  }
  return true;
}

// A case for each slot that names went to cut to 10 characters, with a
// name of another spelling, or with the slot's own name: the slot's name,
// then the names.
void report_fallen_together(const SlotNames& slot_names, const CategoryTable& table, ImportReport& report) {
  for (int k = 0; k < kCategoryCount; ++k) {
    const std::vector<CutCategory>& cut = slot_names.cut[k];
    bool whole = (slot_names.whole & (1u << k)) != 0;
    if (cut.empty() || cut.size() + (whole ? 1 : 0) < 2) continue;
    std::string slot;
    append_field_utf8(table.names[k], sizeof table.names[k], slot);
    std::vector<std::string> names;
    if (whole) names.push_back(slot);
    for (const CutCategory& c : cut) names.push_back(c.name);
    add_case(report, kFellTogether, static_cast<long>(names.size()), slot, names_of_case(report, names));
  }
}

// The cases of one mapped record for the report. Its name line names it,
// made only when a case of it is kept.
void report_record(const AddressRecord& record, const MappedContact& mapped, ImportReport& report) {
  std::string name;
  auto named = [&](ReportKind kind) -> const std::string& {
    if (name.empty() && keeps_case(report, kind)) name = record_name_line(record);
    return name;
  };
  if (mapped.shortened > 0) add_case(report, kShortened, mapped.shortened, named(kShortened), mapped.shortened_fields);
  if (!mapped.postcode.empty()) {
    std::string kept;
    if (keeps_case(report, kPostcodes)) append_field_utf8(record.zip_code, sizeof record.zip_code, kept);
    add_case(report, kPostcodes, 1, named(kPostcodes), mapped.postcode + " kept as " + kept);
  }
  if (mapped.replaced > 0) add_case(report, kReplaced, mapped.replaced, named(kReplaced), mapped.replaced_text);
  if (!mapped.no_slot.empty()) add_case(report, kNoSlot, mapped.no_slot_count, named(kNoSlot), mapped.no_slot);
  if (mapped.lost != 0)
    add_case(report, kNotKept, 1, named(kNotKept), keeps_case(report, kNotKept) ? lost_text(mapped.lost) : "");
}

// A case for a CSV file with columns that held something no role reads:
// the file, then the columns.
void report_columns_not_read(const std::string& file, const ContactReader& reader, ImportReport& report) {
  std::vector<std::string> columns = csv_columns_not_read(reader);
  if (!columns.empty()) add_case(report, kColumnsNotRead, static_cast<long>(columns.size()), file, names_of_case(report, columns));
}

// What the reading of a file needs from one contact to the next.
struct Reading {
  ContactReader reader;
  Contact contact;
  MappedContact mapped;
  std::unordered_set<std::string> existing;  // the duplicate keys of the list's records
  const std::unordered_set<std::string>* list_uids = nullptr;
  std::unordered_map<std::string, std::string> uids;  // those of the records planned so far: their duplicate keys
  CategoryMask extra = 0;
  CategoryMask in_use = 0;  // the slots a record of the list or of the plan is filed under
  SlotNames slot_names;
};

// Reads one file into the plan. False, with the plan's error set, when it
// cannot be read whole.
bool plan_file(const ImportFile& file, const ImportSettings& settings, Reading& r, ImportPlan& plan) {
  std::string& converted = plan.converted.emplace_back();
  std::string error;
  std::string_view text;
  Charset charset;
  if (!file_text_as_utf8(settings.format, file.bytes, converted, text, charset, error)) {
    plan.error = file.name + ": " + error;
    return false;
  }
  auto malformed = [&] {
    plan.error = file.name + ": line " + std::to_string(r.reader.error_line) + ": " + r.reader.error;
    return false;
  };
  if (!start_reading(r.reader, text, settings.format)) return malformed();
  // The category numbers of Quorbel's own export hold when its names agree
  // with the list's; the first contact that carries names decides.
  bool decided = false, use_numbers = false;
  size_t contacts = 0;
  for (;;) {
    ReadStep step = read_contact(r.reader, r.contact);
    if (step == ReadStep::End) break;
    if (step == ReadStep::Malformed) return malformed();
    ++contacts;
    const Contact& c = r.contact;
    AddressRecord record;
    map_contact(c, record, r.mapped);
    if (!r.mapped.has_name) {
      add_case(plan.report, kNoName, 1, file.name + " line " + std::to_string(c.line), "");
      continue;
    }
    if (c.has_category_names && !decided) {
      decided = true;
      use_numbers = adopt_category_names(c, plan.table);
    }
    if (!r.existing.empty() && r.existing.count(duplicate_key(record)) != 0) {
      add_case(plan.report, kDuplicates, 1, record_name_line(record), "");
      continue;
    }
    CardToKeep kept;
    // A CSV row or an abook entry keeps the card it makes; Quorbel's own
    // rows are records already.
    std::string_view source = c.source;
    if (r.reader.format != ContactFormat::Vcard && !c.quorbel_own)
      source = plan.converted.emplace_back(card_of_row(c, r.reader.row_values, record));
    if (!source.empty()) {
      if (c.uid.size() <= kUidMax) kept.uid.assign(c.uid);
      auto planned = kept.uid.empty() ? r.uids.end() : r.uids.find(kept.uid);
      const bool in_list = !kept.uid.empty() && r.list_uids != nullptr && r.list_uids->count(kept.uid) != 0;
      if (in_list || (planned != r.uids.end() && planned->second == duplicate_key(record))) {
        add_case(plan.report, kDuplicates, 1, record_name_line(record), "");
        continue;
      }
      std::string_view card = source;
      if (planned != r.uids.end()) {
        // Another contact of this import has that UID (a program that gives
        // every card one and the same): this one gets a UID of its own, and
        // its card goes without the one it shared.
        add_case(plan.report, kSharedUid, 1, record_name_line(record), "");
        kept.uid.clear();
        if (card.size() <= kKeptCardMax) card = plan.converted.emplace_back(card_text_without_uid(card));
      }
      if (card.size() <= kKeptCardMax) kept.card = card;
    }
    if (!kept.uid.empty()) r.uids.emplace(kept.uid, duplicate_key(record));
    CategoryMask mask = 0;
    if (use_numbers && c.has_category_numbers) {
      mask = c.category_numbers;
    } else {
      mask = categories_by_name(c, plan.table, r.mapped, r.in_use);
      r.slot_names.add(r.mapped);
    }
    record.categories = mask | r.extra;
    r.in_use |= record.categories;
    kept.categories = mask;
    plan.records.push_back(record);
    plan.cards.push_back(std::move(kept));
    report_record(record, r.mapped, plan.report);
  }
  if (contacts == 0) {
    plan.error = file.name + ": no contacts in the file";
    return false;
  }
  if (r.reader.format == ContactFormat::Csv) report_columns_not_read(file.name, r.reader, plan.report);
  std::string line = file.name + ": " + std::to_string(contacts) + (contacts == 1 ? " contact, " : " contacts, ") +
                     contact_format_name(r.reader.format);
  if (r.reader.format == ContactFormat::Csv) line.append(" (").append(csv_layout_name(r.reader.layout)).append(")");
  line.append(", ").append(charset_name(charset));
  plan.files.push_back(line);
  return true;
}

}  // namespace

ImportPlan plan_import(const std::vector<ImportFile>& files, const ImportTarget& target,
                       const ImportSettings& settings) {
  ImportPlan plan;
  // No list holds more records than a store has slots: for an import that
  // fits, the plan never grows past this (and the room not used is never
  // touched).
  plan.records.reserve(kMaxSlots);
  plan.cards.reserve(kMaxSlots);
  plan.table = target.table;
  plan.report.every_case = settings.every_case;
  Reading reading;
  reading.list_uids = target.uids;
  for (int k = 0; k < kCategoryCount; ++k)
    if (target.table.names[k][0] != 0) reading.slot_names.whole |= static_cast<CategoryMask>(1u << k);
  // The slots the list's records are filed under: a blank one of them is
  // no room for a new name.
  for (size_t n = 0; n < target.count; ++n) reading.in_use |= target.records[n].categories;
  if (!extra_categories(settings.categories, plan.table, reading.in_use, reading.extra, reading.slot_names,
                        plan.error))
    return plan;
  reading.in_use |= reading.extra;
  reading.existing.reserve(target.count * 2 + 1);
  for (size_t n = 0; n < target.count; ++n) reading.existing.insert(duplicate_key(target.records[n]));
  for (const ImportFile& file : files)
    if (!plan_file(file, settings, reading, plan)) return plan;
  report_fallen_together(reading.slot_names, plan.table, plan.report);
  return plan;
}
