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
// that an import of the file into Quorbel gives the list back. With a
// `stream` descriptor the cards go there a piece at a time as they are
// made; false when a write there failed.
bool write_kept_vcards(const std::vector<uint16_t>& slots, bool v4, std::string& out, int stream = -1) {
  constexpr size_t kPiece = 64 * 1024;
  std::vector<const KeptCard*> kept(slots.size());
  size_t room = 0;
  for (size_t i = 0; i < slots.size(); ++i) {
    kept[i] = job_kept_card(slots[i]);
    room += (kept[i] != nullptr ? kept[i]->card.size() : 0) + 400;
  }
  out.reserve(out.size() + (stream >= 0 && room > kPiece ? kPiece + kPiece / 4 : room));
  bool first = true;
  std::string lines;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (stream >= 0 && out.size() >= kPiece) {
      if (!write_full(stream, out.data(), out.size())) return false;
      out.clear();
    }
    const AddressRecord& record = *record_slot(slots[i]);
    std::string_view uid = record_uid_view(slots[i]);
    // A record as its card made it: the card goes out as it came in.
    if (kept[i] != nullptr && std::memcmp(&record, kept[i]->base, sizeof record) == 0) {
      lines.clear();
      append_quorbel_category_lines(record, category_table, first, lines);
      if (append_card_as_is(kept[i]->card, v4, lines, uid, out)) {
        first = false;
        continue;
      }
    }
    Card card;
    std::string error;
    if (kept[i] == nullptr || !parse_card(kept[i]->card, card, error)) {
      write_vcard(record, category_table, first, v4, uid, out);
      first = false;
      continue;
    }
    merge_record_into_card(card, *kept[i]->base, record, category_table);
    mark_quorbel_categories(card, record, category_table, first);
    out.append(card_text(card, v4, uid));
    first = false;
  }
  return stream < 0 || write_full(stream, out.data(), out.size());
}

// Each record's kept card made into what an abook entry or a Google row holds.
std::vector<CardEntry> card_entries(const std::vector<uint16_t>& slots) {
  std::vector<CardEntry> entries(slots.size());
  for (size_t i = 0; i < slots.size(); ++i)
    if (const KeptCard* kept = job_kept_card(slots[i]))
      entries[i] = card_entry(kept->card, *kept->base, *record_slot(slots[i]), category_table);
  return entries;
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
  const bool vcards = format == ExportFormat::Vcard3 || format == ExportFormat::Vcard4;
  const bool to_standard_output = options.output.empty() || options.output == "-";
  // vCards for standard output go there a piece at a time as they are
  // made; everything else is made whole first.
  bool written = true;
  if (vcards)
    written = write_kept_vcards(slots, format == ExportFormat::Vcard4, out, to_standard_output ? 1 : -1);
  else if (format == ExportFormat::Abook || format == ExportFormat::GoogleCsv) {
    std::vector<CardEntry> entries = card_entries(slots);
    write_contacts(format, records, category_table, out, &entries);
  } else
    write_contacts(format, records, category_table, out);
  if (to_standard_output) {
    if (!vcards) written = write_full(1, out.data(), out.size());
    if (!written) {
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
