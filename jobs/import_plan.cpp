#include "jobs/import_plan.h"

#include <unordered_set>

#include "contacts/categories.h"
#include "contacts/charset.h"
#include "contacts/contact_reader.h"
#include "contacts/map_record.h"
#include "platform/cp437.h"
#include "store/identity.h"

namespace {

// The categories every record of the import is filed under as well; a name
// takes a slot of the table. False, with the error, when one finds none.
bool extra_categories(const std::vector<std::string>& options, CategoryTable& table, CategoryMask& extra,
                      std::string& error) {
  extra = 0;
  for (const std::string& option : options) {
    if (is_category_number(option)) {
      extra |= category_mask_from_digits(option);
      continue;
    }
    int k = category_slot(table, category_pc_name(option));
    if (k < 0) {
      error = "--category " + option + ": all eight categories have other names";
      return false;
    }
    extra |= static_cast<CategoryMask>(1u << k);
  }
  return true;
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
  if (!mapped.no_slot.empty()) {
    long n = 1;
    for (char c : mapped.no_slot) n += c == ',';
    add_case(report, kNoSlot, n, named(kNoSlot), mapped.no_slot);
  }
  if (mapped.lost != 0)
    add_case(report, kNotKept, 1, named(kNotKept), keeps_case(report, kNotKept) ? lost_text(mapped.lost) : "");
}

// What the reading of a file needs from one contact to the next.
struct Reading {
  ContactReader reader;
  Contact contact;
  MappedContact mapped;
  std::unordered_set<std::string> existing;  // the duplicate keys of the list's records
  const std::unordered_set<std::string>* list_uids = nullptr;
  std::unordered_set<std::string> uids;  // those of the records planned so far
  CategoryMask extra = 0;
};

// Reads one file into the plan. False, with the plan's error set, when it
// cannot be read whole.
bool plan_file(const ImportFile& file, const ImportSettings& settings, Reading& r, ImportPlan& plan) {
  std::string converted, error;
  std::string_view text;
  Charset charset;
  if (!file_text_as_utf8(file.bytes, converted, text, charset, error)) {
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
    KeptCard kept;
    if (!c.source.empty()) {
      if (c.uid.size() <= kUidMax) kept.uid.assign(c.uid);
      if (!kept.uid.empty() && ((r.list_uids != nullptr && r.list_uids->count(kept.uid) != 0) ||
                                r.uids.count(kept.uid) != 0)) {
        add_case(plan.report, kDuplicates, 1, record_name_line(record), "");
        continue;
      }
      if (c.source.size() <= kKeptCardMax) kept.card.assign(c.source);
    }
    if (!kept.uid.empty()) r.uids.insert(kept.uid);
    CategoryMask mask = use_numbers && c.has_category_numbers ? c.category_numbers
                                                              : categories_by_name(c, plan.table, r.mapped);
    record.categories = mask | r.extra;
    plan.records.push_back(record);
    kept.base = record;
    plan.cards.push_back(std::move(kept));
    report_record(record, r.mapped, plan.report);
  }
  if (contacts == 0) {
    plan.error = file.name + ": no contacts in the file";
    return false;
  }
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
  plan.table = target.table;
  plan.report.every_case = settings.every_case;
  Reading reading;
  reading.list_uids = target.uids;
  if (!extra_categories(settings.categories, plan.table, reading.extra, plan.error)) return plan;
  reading.existing.reserve(target.count * 2 + 1);
  for (size_t n = 0; n < target.count; ++n) reading.existing.insert(duplicate_key(target.records[n]));
  for (const ImportFile& file : files)
    if (!plan_file(file, settings, reading, plan)) break;
  return plan;
}
