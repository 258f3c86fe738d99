#include "jobs/export_job.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "contacts/card.h"
#include "contacts/card_merge.h"
#include "contacts/categories.h"
#include "contacts/contact_writer.h"
#include "platform/file_beside.h"
#include "platform/io.h"
#include "store/identity.h"
#include "store/kept_cards.h"
#include "store/record.h"
#include "platform/text.h"

namespace {

ExportFormat format_named(const std::string& format) {
  return format == "vcard4"   ? ExportFormat::Vcard4
         : format == "csv"    ? ExportFormat::QuorbelCsv
         : format == "google" ? ExportFormat::GoogleCsv
         : format == "abook"  ? ExportFormat::Abook
                              : ExportFormat::Vcard3;
}

// Each record as a vCard with its UID: its kept card with the record's
// changes written in, else the card the record alone makes. The first
// carries the eight category names, and each its category numbers, so
// that an import of the file into Quorbel gives the list back.
void write_kept_vcards(const std::vector<uint16_t>& slots, bool v4, std::string& out) {
  size_t room = 0;
  for (uint16_t slot : slots) {
    const KeptCard* kept = job_kept_card(slot);
    room += (kept != nullptr ? kept->card.size() : 0) + 400;
  }
  out.reserve(out.size() + room);
  bool first = true;
  for (uint16_t slot : slots) {
    const AddressRecord& record = *record_slot(slot);
    std::string uid = record_uid(slot);
    const KeptCard* kept = job_kept_card(slot);
    // A record as its card made it: the card goes out as it came in.
    if (kept != nullptr && std::memcmp(&record, kept->base, sizeof record) == 0 &&
        append_card_as_is(kept->card, v4, quorbel_category_lines(record, category_table, first), uid, out)) {
      first = false;
      continue;
    }
    Card card;
    std::string error;
    if (kept == nullptr || !parse_card(kept->card, card, error)) {
      write_vcard(record, category_table, first, v4, uid, out);
      first = false;
      continue;
    }
    merge_record_into_card(card, *kept->base, record, category_table);
    mark_quorbel_categories(card, record, category_table, first);
    out.append(card_text(card, v4, uid));
    first = false;
  }
}

}  // namespace

int run_export(const JobContext& context, const ExportOptions& options) {
  if (!open_job_list(context, false)) return kJobFailed;
  // A name selects every category of that name.
  CategoryMask selection = 0;
  for (const std::string& option : options.categories) {
    CategoryMask named = is_category_number(option) ? category_mask_from_digits(option)
                                                    : categories_named(category_table, category_pc_name(option));
    if (named == 0) {
      std::fprintf(stderr, "quorbel: export: --category %s: no category has that name\n%s\n", shown(option).c_str(),
                   kUsageHint);
      return kJobUsage;
    }
    selection |= named;
  }
  std::vector<const AddressRecord*> records;
  std::vector<uint16_t> slots;
  records.reserve(state.record_count);
  for (uint16_t n = 1; n <= state.record_count; ++n) {
    const AddressRecord* r = record_slot(n);
    if (options.categories.empty() || (r->categories & selection) != 0) {
      records.push_back(r);
      slots.push_back(n);
    }
  }
  std::string out;
  ExportFormat format = format_named(options.format);
  if (format == ExportFormat::Vcard3 || format == ExportFormat::Vcard4)
    write_kept_vcards(slots, format == ExportFormat::Vcard4, out);
  else
    write_contacts(format, records, category_table, out);
  if (options.output.empty() || options.output == "-") {
    if (!write_full(1, out.data(), out.size())) {
      std::fprintf(stderr, "quorbel: export: standard output: %s\n", std::strerror(errno));
      return kJobFailed;
    }
  } else {
    std::string error;
    if (!write_whole_file(job_path(context, options.output), out, WholeFileKind::ListExport, error)) {
      std::fprintf(stderr, "quorbel: export: %s: %s; nothing was written\n", shown(options.output).c_str(), error.c_str());
      return kJobFailed;
    }
  }
  std::fprintf(stderr, "quorbel: export: %zu %s\n", records.size(), records.size() == 1 ? "record" : "records");
  return kJobDone;
}
