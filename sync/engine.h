// The sync engine: one run between the list's records and one address
// book. It takes the records, their kept cards and the sync state, talks
// to the server through the transport's table (dav/dav_api.h), and gives
// back what the list must become and the state to write once the list is
// saved. It never touches the screen, the store or the list's files; the
// sync command does, in this order: the journal of creates (before they
// are sent), the list with its kept cards, then the state.
#ifndef QUORBEL_SYNC_ENGINE_H
#define QUORBEL_SYNC_ENGINE_H

#include <functional>
#include <string>
#include <vector>

#include "dav/dav_api.h"
#include "store/kept_cards.h"
#include "store/record.h"
#include "sync/field_merge.h"
#include "sync/sync_state.h"

struct LocalContact {
  std::string uid;
  AddressRecord record{};
  const KeptCard* kept = nullptr;  // null when the record has no kept card
};

struct SyncOptions {
  ConflictPolicy policy = ConflictPolicy::Stop;
  bool dry_run = false;
  long allow_deletions = -1;  // -1: the guard as it is
  size_t room = 0;            // records the list can still take
};

struct LocalChange {
  enum Kind { Add, Update, Remove } kind;
  std::string uid;
  AddressRecord record{};
};

struct SyncCounts {
  size_t added = 0, changed = 0, removed = 0;
};

struct SyncResult {
  bool ok = false;          // false: stopped or failed; `changes` is then empty unless `partial`
  bool conflicts_left = false;  // --conflict stop left some contacts as they were
  std::vector<LocalChange> changes;
  struct Kept {
    std::string uid;
    AddressRecord base{};
    std::string card;
  };
  std::vector<Kept> kept;      // the new kept card of each contact synced (by UID)
  SyncState state;             // to write once the list is saved
  SyncCounts list, server;
  std::vector<std::string> lines;  // what the report says, line by line
};

// Writes the state (with the creates about to be sent among its pending
// ones); false stops the run before anything is sent.
using SyncJournal = std::function<bool(const SyncState&, std::string& why)>;
// Keeps a copy of a card in the sync folder ("trash" or "conflicts").
using SyncKeep = std::function<bool(const char* sub, const std::string& name, const std::string& bytes, std::string& why)>;

SyncResult run_sync(const DavApi& api, DavSession* session, const std::string& book,
                    const std::vector<LocalContact>& local, const SyncState& state, CategoryTable& table,
                    const SyncOptions& options, const SyncJournal& journal, const SyncKeep& keep);

// The record a card makes, as import makes it; false for a card without a
// name or one that cannot be read. A new category name takes no blank
// slot of `in_use` (the list's records are filed under them).
bool record_of_card(const std::string& card, CategoryTable& table, AddressRecord& record, CategoryMask in_use = 0);

#endif  // QUORBEL_SYNC_ENGINE_H
