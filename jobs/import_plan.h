// An import planned before anything is written: the files' contacts read,
// mapped onto records, duplicates of the list's records left out, their
// categories given slots, and every case counted for the report. The plan
// is a value made from its inputs alone; the import job then commits it
// to the list in one step, or writes nothing.
#ifndef QUORBEL_JOBS_IMPORT_PLAN_H
#define QUORBEL_JOBS_IMPORT_PLAN_H

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "contacts/reader_state.h"
#include "jobs/import_report.h"
#include "store/kept_cards.h"
#include "store/record.h"

// One file to import: its name as the user gave it (for the messages), and
// its bytes.
struct ImportFile {
  std::string name;
  std::string_view bytes;
};

// The list the records go into, as it is before the import.
struct ImportTarget {
  const AddressRecord* records = nullptr;  // its records, for the duplicates
  size_t count = 0;
  CategoryTable table{};
  const std::unordered_set<std::string>* uids = nullptr;  // the UIDs of its records: a card with one is a duplicate
};

struct ImportSettings {
  ContactFormat format = ContactFormat::Auto;  // Auto decides each file from its content
  std::vector<std::string> categories;         // --category: names (UTF-8) or digits 1 to 8
  bool every_case = false;                     // the report keeps every case, not the first few
};

struct ImportPlan {
  std::vector<AddressRecord> records;  // to append, in the order of the files
  // Beside each record, its identity and the card it came from: the card's
  // own UID, or none (no UID, or one too long to keep: the list gives it a
  // new one); a record from CSV or abook has no card. The base is the
  // record as planned, in the categories the card gives (not those of
  // --category: they are the user's, written into the card when it goes
  // out). The cards are views of the files' bytes (which must
  // outlive the plan), or of `converted`.
  std::vector<CardToKeep> cards;
  std::deque<std::string> converted;   // the files read from another charset, as UTF-8, and the cards kept
                                       // without a UID they shared
  CategoryTable table{};               // the list's table with the names the import gave slots
  ImportReport report;
  std::vector<std::string> files;      // a line a file read: its contacts, format, charset
  std::string error;                   // why nothing may be written; empty when the plan holds
};

ImportPlan plan_import(const std::vector<ImportFile>& files, const ImportTarget& target,
                       const ImportSettings& settings);

#endif  // QUORBEL_JOBS_IMPORT_PLAN_H
