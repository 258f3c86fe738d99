// quorbel export: the list, or the records of some categories, as vCard,
// CSV or abook, on standard output or into a file written whole.
#ifndef QUORBEL_JOBS_EXPORT_JOB_H
#define QUORBEL_JOBS_EXPORT_JOB_H

#include <string>
#include <vector>

#include "jobs/job.h"

struct ExportOptions {
  std::string format = "vcard";         // vcard, vcard4, csv, google or abook
  std::vector<std::string> categories;  // --category NAME|N
  std::string output;                   // -o FILE; empty or - is standard output
};

int run_export(const JobContext& context, const ExportOptions& options);

#endif  // QUORBEL_JOBS_EXPORT_JOB_H
