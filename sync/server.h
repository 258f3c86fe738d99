// The address book's server as the sync command sees it: the transport
// module opened (only when a sync runs), one session with the login's
// password, and the books found there. Hides dav/dav_api.h from the jobs.
#ifndef QUORBEL_SYNC_SERVER_H
#define QUORBEL_SYNC_SERVER_H

#include <memory>
#include <string>
#include <vector>

#include "sync/engine.h"

struct ServerLogin {
  std::string url, user;
  std::string password_command;  // the setting; "" when unset
  std::string ca_file;
};

class SyncServer {
 public:
  SyncServer();
  ~SyncServer();
  SyncServer(const SyncServer&) = delete;
  SyncServer& operator=(const SyncServer&) = delete;

  // Opens the module and a session; the password (with a user) from
  // sync/credentials. False, with why.
  bool open(const ServerLogin& login, std::string& why);

  // The href of the book named `name` (its last path segment or its display
  // name; "": the only one), or of a new book `create`. False, with why
  // (which lists the books when the choice is unclear).
  bool choose_book(const std::string& name, const std::string& create, std::string& href, std::string& why);

  SyncResult sync(const std::string& book, const std::vector<LocalContact>& local, const SyncState& state,
                  CategoryTable& table, const SyncOptions& options, const SyncJournal& journal, const SyncKeep& keep);

 private:
  const DavApi* api_ = nullptr;
  DavSession* session_ = nullptr;
};

#endif  // QUORBEL_SYNC_SERVER_H
