/*
 * Tallies what an import met and words it for standard error and the report file. add_case fills
 * three parallel arrays indexed by kind: the total counted, the number of cases, and the texts
 * kept. report_summary and full_report read them afterwards, both through summary_line, so a kind
 * is worded the same in either place.
 */
#include "jobs/import_report.h"
#include "platform/text.h"

#include <algorithm>

namespace {

constexpr int kExamples = 3;  // cases of each kind named on standard error

// Indexed by ReportKind, so the order must be the enum's. A kind added there without a line here
// leaves a null pointer, from which no std::string can be made.
const char* const kReportLines[kReportKinds] = {
    "duplicates skipped (already in the list)",
    "contacts whose UID another contact of the import has, given one of their own",
    "contacts without a name, skipped",
    "fields shortened",
    "postcodes cut to 5 characters",
    "characters replaced",
    "categories that found no slot",
    "category names cut to 10 characters that fell together",
    "contacts with details a record has no place for",
    "CSV columns no field reads, kept in each contact's card",
};

std::string summary_line(const ImportReport& report, int kind, bool examples) {
  std::string line = kReportLines[kind];
  line.append(": ").append(std::to_string(report.count[kind]));
  if (!examples || report.cases[kind].empty()) return line;
  line.append(" (");
  size_t n = report.cases[kind].size();
  for (size_t i = 0; i < n && i < static_cast<size_t>(kExamples); ++i) {
    if (i > 0) line.append("; ");
    line.append(report.cases[kind][i]);
  }
  // Counts cases, not what they count: of 5 cases listed, 3 are named and "and 2 more" follows,
  // whether 3 or all 5 texts were kept.
  long more = report.listed[kind] - std::min<long>(static_cast<long>(n), kExamples);
  if (more > 0) line.append("; and ").append(std::to_string(more)).append(" more");
  line.append(")");
  return line;
}

}  // namespace

bool keeps_case(const ImportReport& report, ReportKind kind) {
  return report.every_case || report.cases[kind].size() < static_cast<size_t>(kExamples);
}

void add_case(ImportReport& report, ReportKind kind, long n, const std::string& name, const std::string& what) {
  report.count[kind] += n;
  // Counted even when the text is dropped, so that summary_line can tell how many cases went
  // unnamed.
  ++report.listed[kind];
  // A case names what came from the file (a name, a category, a value):
  // kept with its control characters made visible, for the terminal and
  // the report file alike.
  if (keeps_case(report, kind)) report.cases[kind].push_back(shown(what.empty() ? name : name + ": " + what));
}

std::string names_of_case(const ImportReport& report, const std::vector<std::string>& names) {
  constexpr size_t kNamesShown = 8;
  std::string out;
  // Hides the function shown() in this body: names are joined raw, and add_case makes control
  // characters visible. Of 11 names without every_case, 8 are joined and " and 3 more" follows.
  size_t shown = 0;
  for (const std::string& name : names) {
    if (!report.every_case && shown == kNamesShown) break;
    if (shown++ > 0) out.append(", ");
    out.append(name);
  }
  if (shown < names.size()) out.append(" and ").append(std::to_string(names.size() - shown)).append(" more");
  return out;
}

std::string report_summary(const ImportReport& report, size_t added, bool dry_run, bool examples, const char* prefix) {
  std::string out = prefix;
  out.append(dry_run ? "records that would be added: " : "records added: ").append(std::to_string(added));
  out.push_back('\n');
  for (int k = 0; k < kReportKinds; ++k) {
    if (report.count[k] == 0) continue;
    out.append(prefix).append(summary_line(report, k, examples)).push_back('\n');
  }
  return out;
}

std::string full_report(const ImportReport& report, size_t added, bool dry_run, const std::string& head) {
  std::string out = head;
  // No examples here, since the cases kept follow below under their kind's line.
  out.append(report_summary(report, added, dry_run, false, ""));
  for (int k = 0; k < kReportKinds; ++k) {
    if (report.cases[k].empty()) continue;
    out.append("\n").append(kReportLines[k]).append(":\n");
    for (const std::string& c : report.cases[k]) out.append("  ").append(c).push_back('\n');
  }
  return out;
}
