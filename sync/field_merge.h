// The three-way merge of one contact, field by field: the base (what both
// sides held at the last sync), the list's record and the server's card
// made into a record. A field changed on one side only takes that side's
// value; a field changed on both sides to different values is a conflict,
// which the policy settles or leaves. Categories merge bit by bit, so they
// never conflict.
#ifndef QUORBEL_SYNC_FIELD_MERGE_H
#define QUORBEL_SYNC_FIELD_MERGE_H

#include <string>
#include <vector>

#include "store/record.h"

enum class ConflictPolicy { Stop, Server, Local };

struct FieldConflict {
  const char* field;   // "city"
  std::string local;   // the two values, UTF-8, for the report
  std::string server;
};

struct FieldMerge {
  AddressRecord merged{};
  bool local_changed = false;   // the list's record differs from the base
  bool server_changed = false;  // the server's differs from the base
  std::vector<FieldConflict> conflicts;
};

// With Stop a conflicting field keeps the list's value in `merged` (the
// caller leaves such a contact alone on both sides). Without a base (a
// record typed in the list paired with a card it has never seen, a kept
// card lost) neither side is known to have changed a field, so every
// field in which they differ is a conflict, and categories are the union
// of both sides'.
FieldMerge merge_fields(const AddressRecord* base, const AddressRecord& local, const AddressRecord& server,
                        ConflictPolicy policy);

#endif  // QUORBEL_SYNC_FIELD_MERGE_H
