// The CardDAV transport module's one entry point and the plain structures it
// takes and gives: sessions with a server, the address books found there,
// and the cards of one book as hrefs, ETags and bytes. It knows nothing of
// records; the sync engine above it does.
//
// The module (quorbel-dav.so) is linked against libcurl (and so TLS,
// Kerberos, LDAP...) and pugixml; the program is not. The sync command opens
// it with open_module() when it runs, looks up quorbel_dav_api and never
// closes it, so the full-screen program and the other jobs never load those
// libraries.
//
// Every function returns a DavOutcome and fills the caller's DavError with
// the reason when it is not kDavOk. No C++ exception leaves the module. What
// the module gives (DavBooks, DavItems) the caller hands back to the
// module's free_books or free_items; nothing else needs freeing.
//
// Text is UTF-8. Everything the server says that reaches a message is made
// visible (control characters as \xNN) and cut short; display names have
// their control characters replaced. Card data is the server's bytes as
// they came, CR LF and all.
//
// A session is one connection's worth of state (libcurl's handle, reused
// between requests): use it from one thread at a time.
#ifndef QUORBEL_DAV_DAV_API_H
#define QUORBEL_DAV_DAV_API_H

#include <cstddef>
#include <cstdint>

extern "C" {

// Raised whenever the structures or the table below change shape, so that
// a program and a module of different builds refuse each other.
#define QUORBEL_DAV_VERSION 1

// The longest href, ETag and sync token the module accepts from a server
// (or a caller); anything longer is a broken or hostile server.
#define QUORBEL_DAV_HREF_MAX 2048
#define QUORBEL_DAV_ETAG_MAX 256
#define QUORBEL_DAV_TOKEN_MAX 2048
// The most hrefs one multiget takes.
#define QUORBEL_DAV_MULTIGET_MAX 1000

enum DavOutcome : int32_t {
  kDavOk = 0,
  kDavChanged = 1,           // 412: changed on the server meanwhile (or, for a create, already there)
  kDavGone = 2,              // 404 or 410: not (or no longer) on the server
  kDavWrongCredentials = 3,  // 401: the server refuses the user name or password (or wants one)
  kDavForbidden = 4,         // 403: the login is good, the server still says no
  kDavTokenRefused = 5,      // the server no longer knows the sync token: list the book in full instead
  kDavExists = 6,            // MKCOL: something of that name is already there
  kDavRefused = 7,           // the module would not send it: plain http:// to a remote host, a redirect to
                             // another host, an href outside the book, a malformed argument
  kDavBadResponse = 8,       // the server's answer breaks the protocol or the bounds: malformed XML, a
                             // DOCTYPE, nested too deep, an href outside the book or on another host
  kDavTooLarge = 9,          // a response, or one card, larger than its bound
  kDavTimeout = 10,          // no connection in time, or the server stopped sending
  kDavNetwork = 11,          // no connection: name unknown, refused, TLS, an untrusted certificate
  kDavServerError = 12,      // any other HTTP status (the message says which)
  kDavInternal = 13,         // out of memory, a version mismatch, a fault inside the module
};

struct DavError {
  int32_t outcome;      // DavOutcome
  int32_t http_status;  // the status that decided it, 0 when there was none
  char message[512];    // the reason, for a person; never holds the password
};

// Zero in a number means its default (in brackets).
struct DavOptions {
  uint32_t version;              // QUORBEL_DAV_VERSION
  const char* url;               // the server, a principal or a book: https://, or http:// to 127.0.0.0/8,
                                 // ::1 or localhost only; no user or password in it
  const char* user;              // null or "": no login
  const char* password;          // its bytes, not necessarily NUL-terminated; the module keeps its own
  size_t password_length;        // copy, cleared when the session closes
  const char* ca_file;           // null: the system's certificate authorities; else a PEM file of the
                                 // authority that signed the server's certificate (a private CA)
  uint32_t connect_timeout_ms;   // a connection, name lookup and TLS included [15 s]
  uint32_t stall_timeout_ms;     // a server that sends nothing for this long fails [30 s]
  uint32_t request_timeout_ms;   // one request from start to end [10 min]
  uint64_t max_response_bytes;   // discovery, listings, sync, other answers [16 MiB]
  uint64_t max_multiget_bytes;   // one multiget batch [64 MiB]
  uint64_t max_card_bytes;       // one card [1 MiB]
  uint64_t max_card_line;        // one line of a card, as sent (folded lines each count) [256 KiB]
};

struct DavSession;

struct DavBook {
  const char* href;          // its path on the server, ending in '/'
  const char* display_name;  // "" when it has none
  const char* sync_token;    // "" when the server gives none
  const char* ctag;          // CalendarServer's getctag, "" when none
  const char* etag;          // the collection's getetag, "" when none
  uint8_t supports_sync;     // sync-collection is offered (listed in supported-report-set, or a sync token given)
};

struct DavBooks {
  const char* principal;  // the current user's principal, "" when the server names none
  const char* home;       // the addressbook-home-set, "" when the URL named a book directly
  DavBook* books;
  size_t count;
};

// One card. `href` is its path on the server, normalised (see below), or
// for a multiget the caller's own href for it.
struct DavItem {
  const char* href;
  const char* etag;    // as the server wrote it, quotes included; "" when it gave none
  const char* data;    // multiget and get: the card's bytes as sent; NUL-terminated for convenience
  size_t length;       // of data
  int32_t outcome;     // kDavOk; kDavGone (removed since the token; not there for a multiget);
                       // kDavTooLarge (beyond max_card_bytes or max_card_line: no data)
};

struct DavItems {
  DavItem* items;
  size_t count;
  const char* sync_token;  // sync and list: the token to give next time; "" when none
  uint32_t requests;       // how many requests it took (a truncated sync is asked again)
};

// What a PUT left on the server.
struct DavWritten {
  int32_t http_status;
  uint8_t has_etag;                    // the server gave the new ETag (SabreDAV may not)
  char etag[QUORBEL_DAV_ETAG_MAX + 1];
};

// Hrefs: a caller's href is a path on the session's server or a full URL on
// the same scheme, host and port, and must lie in the book it is given with.
// A server's hrefs are checked the same way (no `..` or `.` segments, no
// control bytes, no query) and normalised (%XX of unreserved characters, ':'
// and '@' decoded, the rest of %XX in upper case, characters a path may not
// hold encoded), so the same card has the same href in every answer.
struct DavApi {
  uint32_t version;  // QUORBEL_DAV_VERSION

  // A session with the server at options->url. Sends nothing yet: a wrong
  // address or password shows at the first request.
  int32_t (*open)(const DavOptions* options, DavSession** session, DavError* error);
  // Ends the session and clears its copy of the password. Takes null.
  void (*close)(DavSession* session);

  // The address books of the session's user: from the URL itself when it
  // names a book, else from its current-user-principal, else from
  // /.well-known/carddav (a redirect followed only on the same scheme, host
  // and port), then the principal's addressbook-home-set, then the home's
  // members that are address books.
  int32_t (*discover)(DavSession* session, DavBooks** books, DavError* error);
  // Makes the address book `name` (letters, digits, '.', '-' and '_') in
  // `home` with an extended MKCOL; kDavExists when the name is taken. Gives
  // the new book as the one book of `made`.
  int32_t (*create_book)(DavSession* session, const char* home, const char* name, const char* display_name,
                         DavBooks** made, DavError* error);

  // The changes to `book` since `token` ("" or null: every card), by
  // sync-collection: changed cards with their ETag (kDavOk), removed ones
  // (kDavGone), and the new token. A truncated answer (507) is asked again
  // from the token it gave until the server has said all. kDavTokenRefused
  // when the server no longer knows the token: list the book instead.
  int32_t (*sync)(DavSession* session, const char* book, const char* token, DavItems** changes, DavError* error);
  // Every card of `book` with its ETag (PROPFIND, Depth 1), and the book's
  // sync token when the server gives one.
  int32_t (*list)(DavSession* session, const char* book, DavItems** cards, DavError* error);
  // The ETags and bytes of up to QUORBEL_DAV_MULTIGET_MAX cards of `book`
  // in one addressbook-multiget: item i is hrefs[i].
  int32_t (*multiget)(DavSession* session, const char* book, const char* const* hrefs, size_t count,
                      DavItems** cards, DavError* error);
  // One card by GET: its ETag and bytes, as the one item of `card`.
  int32_t (*get)(DavSession* session, const char* book, const char* href, DavItems** card, DavError* error);
  // Writes a card: a create (If-None-Match: *) when `if_match` is null or
  // "", else an update of the version with that ETag (If-Match). kDavChanged
  // when the server has another version (or, for a create, has the card).
  int32_t (*put)(DavSession* session, const char* book, const char* href, const char* card, size_t length,
                 const char* if_match, DavWritten* written, DavError* error);
  // Deletes a card, only the version with ETag `if_match` (null or "": any).
  int32_t (*remove)(DavSession* session, const char* book, const char* href, const char* if_match,
                    DavError* error);

  void (*free_books)(DavBooks* books);  // each takes null
  void (*free_items)(DavItems* items);
};

// The table of this module, or null when `version` is not its own.
typedef const DavApi* (*QuorbelDavApi)(uint32_t version);
const DavApi* quorbel_dav_api(uint32_t version);

#define QUORBEL_DAV_API_SYMBOL "quorbel_dav_api"
}

#endif  // QUORBEL_DAV_DAV_API_H
