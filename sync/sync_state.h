// What a list remembers of its address book, in the folder QUORBEL.SYNC
// beside the list:
//
//   account     the book:     QUORBEL SYNC ACCOUNT 1 / url U / user N / book HREF
//   state       the pairing:  QUORBEL SYNC STATE 1
//                             token T            the sync token of the last sync ("-": none)
//                             synced SECONDS     when it ended
//                             C HREF ETAG UID    a contact on both sides (ETAG "-": none given)
//                             P HREF UID         a create written down before it was sent
//                             W HREF             a card the list had no room for, fetched again each time
//                             END
//   trash/      cards deleted on the server because the list removed them, as they were
//   conflicts/  the losing side of each settled conflict
//
// Every text is written with %XX for '%', blanks and control bytes. No
// password is ever written here. Each file is replaced whole (written
// beside, flushed, renamed), so a crash leaves the old one or the new.
#ifndef QUORBEL_SYNC_SYNC_STATE_H
#define QUORBEL_SYNC_SYNC_STATE_H

#include <cstdint>
#include <string>
#include <vector>

struct SyncAccount {
  std::string url;   // the server's URL as given to --setup
  std::string user;  // "" when the server asks no login
  std::string book;  // the address book's href
};

struct SyncEntry {
  std::string href;
  std::string etag;  // "" when the server gave none
  std::string uid;
};

struct SyncState {
  std::string token;
  int64_t synced = 0;  // 0: never
  std::vector<SyncEntry> entries;
  std::vector<SyncEntry> pending;      // creates sent or about to be (etag "")
  std::vector<std::string> waiting;    // hrefs of cards the list had no room for
};

// QUORBEL.SYNC beside the loaded list; "" when the path does not fit.
std::string sync_folder();

// False, with why, when the file is there but cannot be read or is not
// such a file; a missing file leaves `account` empty and gives true.
bool read_account(const std::string& folder, SyncAccount& account, std::string& why);
bool write_account(const std::string& folder, const SyncAccount& account, std::string& why);

bool read_state(const std::string& folder, SyncState& state, std::string& why);
bool write_state(const std::string& folder, const SyncState& state, std::string& why);

// Writes `bytes` whole as folder/sub/name (sub made when missing, 0700),
// or, when a version is there already, as name's stem with .2, .3, ...
// before its ending: no kept version is ever replaced. Fails past this
// many versions of one name.
constexpr unsigned kMaxKeptVersions = 10000;
bool keep_file(const std::string& folder, const char* sub, const std::string& name, const std::string& bytes,
               std::string& why);

#endif  // QUORBEL_SYNC_SYNC_STATE_H
