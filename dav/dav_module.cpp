// The module's C entry points. Each one catches whatever the C++ inside
// throws and gives it back as an outcome; each result goes out as a holder
// whose first part is the C structure the caller sees.
#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <new>

#include "dav/carddav.h"
#include "dav/dav_api.h"
#include "dav/http.h"
#include "dav/text.h"

// Callers only ever hold a pointer to this: dav_api.h declares the type without its members, so
// they can change without a new QUORBEL_DAV_VERSION.
struct DavSession {
  dav::Connection connection;
};

namespace {

// `value` owns the strings, `books_out` is the array of C structures pointing into them, and the
// DavBooks base points at both. A copy would still point into the original, so a holder stays
// where it was allocated until it is freed.
struct BooksHolder : DavBooks {
  dav::Books value;
  std::vector<DavBook> books_out;
};

struct ItemsHolder : DavItems {
  dav::Items value;
  std::vector<DavItem> items_out;
};

// The books move into the holder before any c_str() is taken: a short std::string keeps its bytes
// inside the object, so a pointer taken before the move would dangle. Until release(), the
// unique_ptr frees everything if a push_back throws.
DavBooks* hand_over(dav::Books&& books) {
  auto holder = std::make_unique<BooksHolder>();
  holder->value = std::move(books);
  for (const dav::Book& b : holder->value.books) {
    holder->books_out.push_back(DavBook{b.href.c_str(), b.display_name.c_str(), b.sync_token.c_str(), b.ctag.c_str(),
                                        b.etag.c_str(), static_cast<uint8_t>(b.supports_sync ? 1 : 0)});
  }
  holder->principal = holder->value.principal.c_str();
  holder->home = holder->value.home.c_str();
  // Read only after the last push_back, which may move the array. With no books the count is 0 and
  // the pointer may be null.
  holder->books = holder->books_out.data();
  holder->count = holder->books_out.size();
  return holder.release();
}

DavItems* hand_over(dav::Items&& items) {
  auto holder = std::make_unique<ItemsHolder>();
  holder->value = std::move(items);
  for (const dav::Item& i : holder->value.items) {
    // The size travels beside the pointer because a card's bytes may include a NUL, where strlen
    // would stop short.
    holder->items_out.push_back(DavItem{i.href.c_str(), i.etag.c_str(), i.data.c_str(), i.data.size(), i.outcome});
  }
  holder->items = holder->items_out.data();
  holder->count = holder->items_out.size();
  holder->sync_token = holder->value.sync_token.c_str();
  holder->requests = holder->value.requests;
  return holder.release();
}

// Formats straight into the caller's fixed buffer, cutting a long message short and always
// terminating it. It allocates nothing, so it still works after std::bad_alloc.
void set(DavError& error, int32_t outcome, const char* message) {
  error.outcome = outcome;
  error.http_status = 0;
  std::snprintf(error.message, sizeof error.message, "%s", message);
}

// Runs `body` with the caller's DavError (or one of its own when given
// none), so that no exception crosses into the caller.
template <typename Body>
int32_t guarded(DavError* given, Body&& body) noexcept {
  DavError local;
  DavError& error = given != nullptr ? *given : local;
  error.outcome = kDavOk;
  error.http_status = 0;
  error.message[0] = 0;
  try {
    int32_t outcome = body(error);
    // Success wipes any message the body left behind on the way, but keeps the http_status it set.
    if (outcome == kDavOk) {
      error.outcome = kDavOk;
      error.message[0] = 0;
    } else {
      // The returned outcome wins over whatever the body wrote in the error, so the two always
      // agree; the body's message and status stay.
      error.outcome = outcome;
    }
    return outcome;
  } catch (const std::bad_alloc&) {
    set(error, kDavInternal, "out of memory");
  } catch (const std::exception& e) {
    error.outcome = kDavInternal;
    error.http_status = 0;
    // what() is formatted in place rather than joined into a std::string: an allocation that threw
    // here would leave a noexcept function and end the program.
    std::snprintf(error.message, sizeof error.message, "a fault in the CardDAV module: %s", e.what());
  } catch (...) {
    set(error, kDavInternal, "a fault in the CardDAV module");
  }
  return kDavInternal;
}

int32_t no_session(DavError& error) { return dav::fail(error, kDavRefused, 0, "no session is open"); }

int32_t dav_open(const DavOptions* options, DavSession** session, DavError* error) {
  // Cleared before anything can fail, so after an error the caller holds null, which close takes.
  if (session != nullptr) *session = nullptr;
  return guarded(error, [&](DavError& e) {
    if (options == nullptr || session == nullptr) return dav::fail(e, kDavRefused, 0, "no options are given");
    // Checked before any other option is used, as a program of another build may lay out the
    // fields after `version` differently.
    if (options->version != QUORBEL_DAV_VERSION)
      return dav::fail(e, kDavInternal, 0,
                       "the program and the CardDAV module are of different builds (options version " +
                           std::to_string(options->version) + ", module " + std::to_string(QUORBEL_DAV_VERSION) + ")");
    auto made = std::make_unique<DavSession>();
    // On failure `made` destroys the session on return, and the caller's pointer stays null.
    if (int32_t opened = made->connection.open(*options, e); opened != kDavOk) return opened;
    *session = made.release();
    // The cast is needed: a lambda's return type is deduced, every return must agree on int32_t,
    // and kDavOk by itself is a DavOutcome.
    return static_cast<int32_t>(kDavOk);
  });
}

void dav_close(DavSession* session) noexcept { delete session; }

int32_t dav_discover(DavSession* session, DavBooks** books, DavError* error) {
  if (books != nullptr) *books = nullptr;
  return guarded(error, [&](DavError& e) {
    if (session == nullptr || books == nullptr) return no_session(e);
    dav::Books found;
    if (int32_t done = dav::discover(session->connection, found, e); done != kDavOk) return done;
    *books = hand_over(std::move(found));
    return static_cast<int32_t>(kDavOk);
  });
}

int32_t dav_create_book(DavSession* session, const char* home, const char* name, const char* display_name,
                        DavBooks** made, DavError* error) {
  if (made != nullptr) *made = nullptr;
  return guarded(error, [&](DavError& e) {
    if (session == nullptr) return no_session(e);
    dav::Books book;
    if (int32_t done = dav::create_book(session->connection, home, name, display_name, book, e); done != kDavOk)
      return done;
    // `made` may be null here, unlike the result pointer of dav_discover: the book is still
    // created and only its description is dropped.
    if (made != nullptr) *made = hand_over(std::move(book));
    return static_cast<int32_t>(kDavOk);
  });
}

// The four that give cards share one shape.
template <typename Operation>
int32_t give_items(DavSession* session, DavItems** out, DavError* error, Operation&& operation) {
  // Null until the operation has succeeded and hand_over has finished, so a caller never sees a
  // partial list. The operation runs before this function returns, which is why the callers'
  // lambdas may capture their arguments by reference.
  if (out != nullptr) *out = nullptr;
  return guarded(error, [&](DavError& e) {
    if (session == nullptr || out == nullptr) return no_session(e);
    dav::Items items;
    if (int32_t done = operation(session->connection, items, e); done != kDavOk) return done;
    *out = hand_over(std::move(items));
    return static_cast<int32_t>(kDavOk);
  });
}

int32_t dav_sync(DavSession* session, const char* book, const char* token, DavItems** changes, DavError* error) {
  return give_items(session, changes, error, [&](dav::Connection& c, dav::Items& items, DavError& e) {
    return dav::sync_collection(c, book, token, items, e);
  });
}

int32_t dav_list(DavSession* session, const char* book, DavItems** cards, DavError* error) {
  return give_items(session, cards, error, [&](dav::Connection& c, dav::Items& items, DavError& e) {
    return dav::list_collection(c, book, items, e);
  });
}

int32_t dav_multiget(DavSession* session, const char* book, const char* const* hrefs, size_t count, DavItems** cards,
                     DavError* error) {
  return give_items(session, cards, error, [&](dav::Connection& c, dav::Items& items, DavError& e) {
    return dav::multiget(c, book, hrefs, count, items, e);
  });
}

int32_t dav_get(DavSession* session, const char* book, const char* href, DavItems** card, DavError* error) {
  return give_items(session, card, error, [&](dav::Connection& c, dav::Items& items, DavError& e) {
    return dav::get_card(c, book, href, items, e);
  });
}

int32_t dav_put(DavSession* session, const char* book, const char* href, const char* card, size_t length,
                const char* if_match, DavWritten* written, DavError* error) {
  return guarded(error, [&](DavError& e) {
    DavWritten local{};
    DavWritten& out = written != nullptr ? *written : local;
    // Zeroed even before the session check, so a reused structure can't show the ETag of an
    // earlier put when there is no session.
    out = DavWritten{};
    if (session == nullptr) return no_session(e);
    return dav::put_card(session->connection, book, href, card, length, if_match, out, e);
  });
}

int32_t dav_remove(DavSession* session, const char* book, const char* href, const char* if_match, DavError* error) {
  return guarded(error, [&](DavError& e) {
    if (session == nullptr) return no_session(e);
    return dav::delete_card(session->connection, book, href, if_match, e);
  });
}

// The cast back to the holder is essential: DavBooks has no virtual destructor, and deleting it as
// such would be undefined. Only a pointer made by hand_over may come here; null stays null through
// the cast and is ignored.
void dav_free_books(DavBooks* books) noexcept { delete static_cast<BooksHolder*>(books); }

void dav_free_items(DavItems* items) noexcept { delete static_cast<ItemsHolder*>(items); }

// The order must follow DavApi's members. dav_sync and dav_get have the same signature, so the
// compiler would not notice those two swapped.
const DavApi kApi = {
    QUORBEL_DAV_VERSION, dav_open, dav_close, dav_discover, dav_create_book, dav_sync, dav_list,
    dav_multiget,        dav_get,  dav_put,   dav_remove,   dav_free_books,  dav_free_items,
};

}  // namespace

// Unmangled and exported, so it can be looked up by the name in QUORBEL_DAV_API_SYMBOL.
extern "C" __attribute__((visibility("default"))) const DavApi* quorbel_dav_api(uint32_t version) {
  if (version != QUORBEL_DAV_VERSION) return nullptr;
  // libcurl's global set-up is not to be run twice at once; the module
  // never unloads, so it is never undone either.
  static std::once_flag once;
  // Keeps the result for later calls. A failed set-up is not tried again: the lambda returned
  // normally, so the flag counts as done and each later call gives null too.
  static bool ready = false;
  try {
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  } catch (...) {
    // call_once itself may throw std::system_error, which must not reach a C caller.
    return nullptr;
  }
  return ready ? &kApi : nullptr;
}
