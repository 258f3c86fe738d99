// quorbel import: the contacts of vCard, CSV and abook files added to the
// list. An import is one change to the list: every file is read and every
// contact mapped into a plan (import_plan.h) before anything is written,
// and then every planned record goes in or none does.
#ifndef QUORBEL_JOBS_IMPORT_JOB_H
#define QUORBEL_JOBS_IMPORT_JOB_H

#include <string>
#include <vector>

#include "jobs/job.h"

struct ImportOptions {
  std::string format = "auto";          // auto, vcard, csv or abook
  bool dry_run = false;                 // read and report, write nothing
  std::vector<std::string> categories;  // --category NAME|N
  std::string report;                   // --report FILE
  std::vector<std::string> files;       // - is standard input
};

int run_import(const JobContext& context, const ImportOptions& options);

#endif  // QUORBEL_JOBS_IMPORT_JOB_H
