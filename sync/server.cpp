/*
 * Opens the CardDAV module, starts one session on it and lends both to the address book search and
 * to run_sync. open has to succeed before choose_book or sync is called, because both use api_ and
 * session_ without testing them. A failure comes back as false with its text in `why`. The book
 * lists that the module hands out are copied into strings before they are given back to it.
 */
#include "sync/server.h"

#include "platform/modules.h"
#include "sync/credentials.h"

namespace {

// Trailing slashes go first, so "/books/ada/" gives "ada" and not an empty name. A href without a
// slash comes back whole.
std::string last_segment(const std::string& href) {
  std::string h = href;
  while (!h.empty() && h.back() == '/') h.pop_back();
  size_t slash = h.rfind('/');
  return slash == std::string::npos ? h : h.substr(slash + 1);
}

}  // namespace

SyncServer::SyncServer() = default;

SyncServer::~SyncServer() {
  // open can stop after setting api_ but before there is a session, so both are tested.
  if (api_ && session_) api_->close(session_);
}

bool SyncServer::open(const ServerLogin& login, std::string& why) {
  char reason[512];
  auto entry =
      reinterpret_cast<QuorbelDavApi>(open_module("quorbel-dav.so", QUORBEL_DAV_API_SYMBOL, reason, sizeof reason));
  if (!entry) {
    why = std::string("the CardDAV module could not be opened: ") + reason;
    return false;
  }
  api_ = entry(QUORBEL_DAV_VERSION);
  if (!api_) {
    why = "the CardDAV module is of another build";
    return false;
  }
  // Declared outside the block below because DavOptions only points at its bytes: it has to live
  // until api_->open returns. With no user it stays as constructed and no password is asked for.
  Password password;
  if (!login.user.empty()) {
    PasswordRequest request;
    request.host = url_host(login.url);
    request.user = login.user;
    request.command = login.password_command;
    PasswordSource source;
    std::string from;
    if (!obtain_password(request, password, source, from)) {
      why = "no password for " + login.user + ": " + from;
      return false;
    }
  }
  DavOptions options{};
  options.version = QUORBEL_DAV_VERSION;
  options.url = login.url.c_str();
  options.user = login.user.c_str();
  options.password = password.data();
  options.password_length = password.size();
  options.ca_file = login.ca_file.empty() ? nullptr : login.ca_file.c_str();
  DavError e{};
  if (api_->open(&options, &session_, &e) != kDavOk) {
    why = e.message;
    return false;
  }
  return true;
}

bool SyncServer::choose_book(const std::string& name, const std::string& create, std::string& href, std::string& why) {
  DavBooks* books = nullptr;
  DavError e{};
  if (api_->discover(session_, &books, &e) != kDavOk) {
    why = std::string("no address book found: ") + e.message;
    return false;
  }
  href.clear();
  if (!create.empty()) {
    // Copied out before free_books, since create_book needs it afterwards.
    std::string home = books->home;
    api_->free_books(books);
    if (home.empty()) {
      why = "the server names no home for new address books; give the URL of the user's principal or home";
      return false;
    }
    DavBooks* made = nullptr;
    if (api_->create_book(session_, home.c_str(), create.c_str(), create.c_str(), &made, &e) != kDavOk) {
      why = "the address book " + create + " could not be made: " + e.message;
      return false;
    }
    href = made->books[0].href;
    api_->free_books(made);
    return true;
  }
  // The list for the error text is gathered during the search, so the books can be freed before it
  // is known whether one matched.
  std::string names;
  for (size_t i = 0; i < books->count; ++i) {
    const DavBook& b = books->books[i];
    names.append("\n  ").append(last_segment(b.href));
    if (b.display_name[0]) names.append(" (").append(b.display_name).append(")");
    // With an empty name a book is taken only when it stands alone: given two books, href stays
    // empty and the message below lists both.
    if (!name.empty() ? (name == last_segment(b.href) || name == b.display_name) : books->count == 1) href = b.href;
  }
  api_->free_books(books);
  if (href.empty()) {
    why = std::string(name.empty() ? "which address book? give --book NAME or --create NAME; the server has:"
                                   : "no address book " + name + " on the server; it has:") +
          (names.empty() ? std::string("\n  none") : names);
    return false;
  }
  return true;
}

SyncResult SyncServer::sync(const std::string& book, const std::vector<LocalContact>& local, const SyncState& state,
                            CategoryTable& table, const SyncOptions& options, const SyncJournal& journal,
                            const SyncKeep& keep) {
  return run_sync(*api_, session_, book, local, state, table, options, journal, keep);
}
