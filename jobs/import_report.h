// What an import tells: how many records it adds, and each kind of case
// it met (duplicates, contacts without a name, fields cut...), counted, with
// the first few named on standard error and every one in --report FILE.
#ifndef QUORBEL_JOBS_IMPORT_REPORT_H
#define QUORBEL_JOBS_IMPORT_REPORT_H

#include <cstddef>
#include <string>
#include <vector>

// The kinds of case, one line of the report each, in the report's order.
enum ReportKind {
  kDuplicates,
  kSharedUid,
  kNoName,
  kShortened,
  kPostcodes,
  kReplaced,
  kNoSlot,
  kFellTogether,
  kNotKept,
  kColumnsNotRead,
  kReportKinds
};

struct ImportReport {
  bool every_case = false;         // --report FILE: all of them, not only the first few
  long count[kReportKinds] = {};   // what the cases count (fields, characters, contacts)
  long listed[kReportKinds] = {};  // the cases themselves
  std::vector<std::string> cases[kReportKinds];
};

// Whether the next case of a kind is kept to be named, so that a caller
// makes its text only when it is.
bool keeps_case(const ImportReport& report, ReportKind kind);

// One case: it counts `n`, and is named "name: what" (or "name").
void add_case(ImportReport& report, ReportKind kind, long n, const std::string& name, const std::string& what);

// Names for a case that names several (the columns of a file, the category
// names of a slot): joined by ", ", every one when the report keeps every
// case, else the first few and how many more.
std::string names_of_case(const ImportReport& report, const std::vector<std::string>& names);

// The report's lines, each after `prefix`: the records added (that would
// be added, for a dry run), then one line a kind of case that occurred,
// with the first few cases when `examples`.
std::string report_summary(const ImportReport& report, size_t added, bool dry_run, bool examples, const char* prefix);

// The report file: `head` (a line a file read), the summary, then every
// case of each kind.
std::string full_report(const ImportReport& report, size_t added, bool dry_run, const std::string& head);

#endif  // QUORBEL_JOBS_IMPORT_REPORT_H
