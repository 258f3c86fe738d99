/*
 * Loads the input files into memory, has plan_import map them against the open list, reports the
 * outcome on standard error and hands the planned records to add_to_job_list. The loaded bytes
 * stay in one array throughout, because the plan refers to them instead of copying. The list must
 * be open before planning, since its records, UIDs and category table are the plan's input. A dry
 * run takes the same path and stops just before the list would change.
 */
#include "jobs/import_job.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "jobs/import_plan.h"
#include "jobs/import_report.h"
#include "platform/file_beside.h"
#include "platform/io.h"
#include "platform/text.h"
#include "store/identity.h"
#include "store/record.h"

namespace {

// "auto" has no branch of its own: it and any name not listed here become Auto.
ContactFormat format_named(const std::string& format) {
  return format == "vcard"   ? ContactFormat::Vcard
         : format == "csv"   ? ContactFormat::Csv
         : format == "abook" ? ContactFormat::Abook
                             : ContactFormat::Auto;
}

}  // namespace

int run_import(const JobContext& context, const ImportOptions& options) {
  // Every file is read before the list is touched.
  std::unique_ptr<WholeFile[]> contents(new WholeFile[options.files.size()]);
  std::vector<ImportFile> files;
  for (size_t i = 0; i < options.files.size(); ++i) {
    const std::string& name = options.files[i];
    std::string path = job_path(context, name);
    int e = path == "-" ? read_whole(0, contents[i]) : read_whole_file(path, contents[i]);
    if (e == ENOENT) {
      std::fprintf(stderr, "quorbel: import: %s: no such file\n%s\n", shown(name).c_str(), kUsageHint);
      return kJobUsage;
    }
    if (e != 0) {
      std::fprintf(stderr, "quorbel: import: %s: %s\n", shown(name).c_str(), std::strerror(e));
      return kJobFailed;
    }
    files.push_back(ImportFile{name, contents[i].bytes()});
  }

  if (!open_job_list(context, !options.dry_run)) return kJobFailed;
  std::unordered_set<std::string> uids;
  // Slots count from 1. A contact whose UID is in this set counts as a duplicate, even when its
  // fields differ from the record's.
  for (uint16_t k = 1; k <= state.record_count; ++k) uids.insert(record_uid(k));
  // The plan indexes the records from 0, so its records[0] is slot 1.
  ImportTarget target{record_slot(1), state.record_count, category_table, &uids};
  ImportSettings settings{format_named(options.format), options.categories, !options.report.empty()};
  ImportPlan plan = plan_import(files, target, settings);
  std::string heads;
  // What the plan says names the files and quotes them: shown with their
  // control characters made visible, here and in the report file.
  for (const std::string& line : plan.files) {
    std::fprintf(stderr, "quorbel: import: %s\n", shown(line).c_str());
    heads.append(shown(line)).push_back('\n');
  }
  // Tested after the loop above, so the files read before the failing one are still listed.
  if (!plan.error.empty()) {
    std::fprintf(stderr, "quorbel: import: %s; nothing was written\n", shown(plan.error).c_str());
    return kJobFailed;
  }

  size_t added = plan.records.size();
  size_t room = job_list_room();
  // With room for 3 and 5 planned, the summary is given 0 as added, and the message below says 2
  // of the 5 would not fit.
  bool fits = added <= room;
  std::fputs(report_summary(plan.report, fits ? added : 0, options.dry_run, true, "quorbel: import: ").c_str(), stderr);
  // Written before the list changes, so a report that cannot be written stops the import.
  if (!options.report.empty()) {
    std::string error;
    std::string text = full_report(plan.report, fits ? added : 0, options.dry_run, heads);
    if (!write_whole_file(job_path(context, options.report), text, WholeFileKind::Report, error)) {
      std::fprintf(stderr, "quorbel: import: --report %s: %s; nothing was written\n", shown(options.report).c_str(),
                   error.c_str());
      return kJobFailed;
    }
  }
  if (!fits) {
    std::fprintf(stderr,
                 "quorbel: import: the list has room for %zu more records: %zu of the %zu would not fit; nothing "
                 "was written\n",
                 room, added - room, added);
    return kJobFailed;
  }
  if (options.dry_run || added == 0) return kJobDone;
  // The cards are views of the files' bytes and of their conversions.
  std::vector<std::string> bytes;
  for (size_t i = 0; i < options.files.size(); ++i) bytes.push_back(contents[i].release());
  for (std::string& text : plan.converted) bytes.push_back(std::move(text));
  // The plan's table goes along because the records' category bits refer to its slots, some
  // perhaps named by this import.
  return add_to_job_list(std::move(plan.records), plan.cards.data(), plan.table, std::move(bytes)) ? kJobDone
                                                                                                  : kJobFailed;
}
