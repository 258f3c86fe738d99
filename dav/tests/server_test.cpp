// The transport module loaded as the sync command will load it, against a
// real server or a hostile one.
//
//   quorbel_dav_server_tests radicale PYTHON   QUORBEL_TEST_RADICALE_* from scripts/with-radicale.sh
//   quorbel_dav_server_tests xandikos PYTHON   QUORBEL_TEST_XANDIKOS_URL from scripts/with-xandikos.sh
//   quorbel_dav_server_tests hostile PYTHON    starts tests/hostile_server.py itself
//
// Exits 77 (skipped) when the server it is to test is not there.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dav/dav_api.h"
#include "platform/modules.h"

// Drives the DAV transport module through its function table, against a server that scripts
// provide or one this program spawns. main picks the mode from its first argument, fills g_server
// from the environment where that is needed, and narrows the GoogleTest filter. api() loads the
// module on first use; open_session, the fixtures and the owning pointers all work through that
// table. ServerTest opens a session and runs discovery before each test, because the books it
// creates go under the home that discovery found. Hostile instead shares one child process and its
// ports across its tests.
extern char** environ;

namespace {

// Which server a run is against. name also selects the expectations that differ between Radicale
// and Xandikos, and an empty user makes the Login test skip itself.
struct Server {
  std::string name;
  std::string url;
  std::string user;
  std::string password;
};

// main fills this before RUN_ALL_TESTS; in a hostile run it stays empty, since those tests build
// their URL from the child's ports.
Server g_server;
std::string g_python = "python3";

// The lambda runs once, at the first call, and later calls return the stored table. When the
// module cannot be loaded the process aborts with the loader's reason, since no test here could do
// anything without it.
const DavApi* api() {
  static const DavApi* table = [] {
    char why[4200];
    auto entry = reinterpret_cast<QuorbelDavApi>(open_module("quorbel-dav.so", QUORBEL_DAV_API_SYMBOL, why, sizeof why));
    if (entry == nullptr) {
      std::fprintf(stderr, "%s\n", why);
      std::abort();
    }
    return entry(QUORBEL_DAV_VERSION);
  }();
  return table;
}

// What the module allocated goes back to the module through the matching entry of its table, not
// through delete. unique_ptr skips its deleter for null, so a failed call that left its out
// pointer null can be wrapped as well.
struct SessionClose {
  void operator()(DavSession* s) const { api()->close(s); }
};
struct BooksFree {
  void operator()(DavBooks* b) const { api()->free_books(b); }
};
struct ItemsFree {
  void operator()(DavItems* i) const { api()->free_items(i); }
};
using SessionPtr = std::unique_ptr<DavSession, SessionClose>;
using BooksPtr = std::unique_ptr<DavBooks, BooksFree>;
using ItemsPtr = std::unique_ptr<DavItems, ItemsFree>;

// Options with the strings they point into.
struct Options {
  std::string url;
  std::string user;
  std::string password;
  std::string ca_file;
  // Its string pointers are set in get(). The other fields can be written directly by a test, and
  // get() leaves them as they are; the timeouts and the version tests depend on that.
  DavOptions o{};

  Options(std::string u, std::string name, std::string secret)
      : url(std::move(u)), user(std::move(name)), password(std::move(secret)) {
    o.version = QUORBEL_DAV_VERSION;
  }
  // The pointers are taken anew at each call because the strings may have changed, as when a test
  // sets ca_file after construction, or moved with the object. The result is good for as long as
  // this Options lives and its strings stay untouched.
  const DavOptions* get() {
    o.url = url.c_str();
    o.user = user.c_str();
    o.password = password.c_str();
    o.password_length = password.size();
    // An empty path is passed as null, so "no CA file given" is distinct from a file whose name is
    // empty.
    o.ca_file = ca_file.empty() ? nullptr : ca_file.c_str();
    return &o;
  }
};

// A temporary passed here dies at the end of the caller's statement, while the session is used
// long after, so the tests rely on open keeping no pointer into the options. A failure is recorded
// with EXPECT, as ASSERT cannot return from a function that gives a value, and the caller then
// holds a null session.
SessionPtr open_session(Options&& options) {
  DavSession* session = nullptr;
  DavError error{};
  int32_t outcome = api()->open(options.get(), &session, &error);
  EXPECT_EQ(kDavOk, outcome) << error.message;
  return SessionPtr(session);
}

std::string card(const std::string& uid, const std::string& name) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\nN:" + name +
         ";;;;\r\nEMAIL:" + uid + "@example.com\r\nEND:VCARD\r\n";
}

// The process id keeps apart runs against a server that still holds older books, and the counter
// keeps apart calls within one run. With process id 4711, unique("quorbel") gives quorbel-4711-1
// and a following unique("made") gives made-4711-2, as the counter is shared by all stems.
std::string unique(const char* stem) {
  static int counter = 0;
  return std::string(stem) + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// A message a person may read: no raw control characters, no password.
void expect_clean(const DavError& error, const std::string& password) {
  // The cast matters: where char is signed, the bytes of a UTF-8 letter such as 0xC3 are negative
  // and would count as below 0x20.
  for (const char* p = error.message; *p != 0; ++p)
    EXPECT_FALSE(static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) << "raw control byte in: " << error.message;
  // strstr finds an empty string at the start of any text, so a session without a password would
  // fail the check below.
  if (!password.empty()) {
    EXPECT_EQ(nullptr, std::strstr(error.message, password.c_str())) << error.message;
  }
}

// Compares the href exactly and gives the first match, or null when there is none. The pointer
// leads into `items` and dies with it, so the owning ItemsPtr must outlive its use.
const DavItem* find_item(const DavItems* items, const std::string& href) {
  for (size_t i = 0; i < items->count; ++i)
    if (href == items->items[i].href) return &items->items[i];
  return nullptr;
}

// --- Against Radicale and Xandikos ---

class ServerTest : public ::testing::Test {
 protected:
  // Runs before each test, so none inherits another's session. A failed ASSERT here keeps the test
  // body from running, which is why the tests can use session_ and home_ without checking them.
  void SetUp() override {
    session_ = open_session(Options(g_server.url, g_server.user, g_server.password));
    ASSERT_TRUE(session_);
    DavBooks* books = nullptr;
    DavError error{};
    ASSERT_EQ(kDavOk, api()->discover(session_.get(), &books, &error)) << error.message;
    // Ownership is taken at once, before the checks that may return early, so the books are freed
    // on those paths too.
    books_.reset(books);
    ASSERT_GE(books_->count, 1u);
    home_ = books_->home;
    ASSERT_FALSE(home_.empty());
  }

  // A new, empty book of this test's own.
  std::string fresh_book() {
    DavBooks* made = nullptr;
    DavError error{};
    std::string name = unique("quorbel");
    EXPECT_EQ(kDavOk, api()->create_book(session_.get(), home_.c_str(), name.c_str(), "Test", &made, &error))
        << error.message;
    // The href is copied into the returned string before `hold` frees the books it points into. A
    // failed creation gives "" after the EXPECT above has recorded it.
    BooksPtr hold(made);
    return made != nullptr && made->count == 1 ? made->books[0].href : "";
  }

  // Creates a card and gives its ETag.
  std::string put_new(const std::string& book, const std::string& href, const std::string& data) {
    DavWritten written{};
    DavError error{};
    // The null in the ETag's place asks for a creation: the same call on an existing card gives
    // kDavChanged. The ETag is returned as a copy because `written` ends with this function.
    EXPECT_EQ(kDavOk, api()->put(session_.get(), book.c_str(), href.c_str(), data.data(), data.size(), nullptr,
                                 &written, &error))
        << href << ": " << error.message;
    EXPECT_TRUE(written.has_etag) << href;
    return written.etag;
  }

  // An empty token asks for the book's whole content, a token from an earlier answer for what
  // changed since. The pointer is null when the module gave no items, so callers assert it before
  // reading the count.
  ItemsPtr sync(const std::string& book, const std::string& token, int32_t expected = kDavOk) {
    DavItems* items = nullptr;
    DavError error{};
    EXPECT_EQ(expected, api()->sync(session_.get(), book.c_str(), token.c_str(), &items, &error)) << error.message;
    return ItemsPtr(items);
  }

  SessionPtr session_;
  BooksPtr books_;
  std::string home_;
};

TEST_F(ServerTest, DiscoversTheBookThatIsThere) {
  bool found = false;
  for (size_t i = 0; i < books_->count; ++i) {
    const DavBook& book = books_->books[i];
    std::string href = book.href;
    EXPECT_EQ('/', href.back());
    // A result of 0 means the href starts with the home. If the home occurred further along, or
    // nowhere, the value would differ and the check would fail.
    EXPECT_EQ(0u, href.find(home_)) << href << " outside " << home_;
    // The book expected beforehand has another path on each server, and its display name is
    // compared for Radicale alone.
    if (g_server.name == "radicale" && href == "/ann/contacts/") {
      found = true;
      EXPECT_STREQ("Contacts", book.display_name);
    }
    if (g_server.name == "xandikos" && href == "/user/contacts/addressbook/") found = true;
    if (found) {
      EXPECT_TRUE(book.supports_sync);
      EXPECT_STRNE("", book.sync_token);
    }
  }
  EXPECT_TRUE(found);
  EXPECT_STRNE("", books_->principal);
}

TEST_F(ServerTest, CreatesABookWithMkcolAndFindsItAgain) {
  std::string name = unique("made");
  DavBooks* made = nullptr;
  DavError error{};
  // The name holds an ampersand and an é as two UTF-8 bytes, so it has to survive XML escaping on
  // the way out and decoding on the way back. The second discovery below compares it byte for
  // byte.
  ASSERT_EQ(kDavOk, api()->create_book(session_.get(), home_.c_str(), name.c_str(), "Caf\xC3\xA9 & Friends", &made,
                                       &error))
      << error.message;
  BooksPtr hold(made);
  std::string href = made->books[0].href;
  EXPECT_EQ(home_ + name + "/", href);

  DavBooks* again = nullptr;
  ASSERT_EQ(kDavOk, api()->discover(session_.get(), &again, &error)) << error.message;
  BooksPtr hold_again(again);
  bool found = false;
  for (size_t i = 0; i < again->count; ++i) {
    if (href == again->books[i].href) {
      found = true;
      EXPECT_STREQ("Caf\xC3\xA9 & Friends", again->books[i].display_name);
      EXPECT_TRUE(again->books[i].supports_sync);
    }
  }
  EXPECT_TRUE(found);

  DavBooks* twice = nullptr;
  int32_t outcome = api()->create_book(session_.get(), home_.c_str(), name.c_str(), "Again", &twice, &error);
  // Servers differ in how they answer a creation at a path already taken, so three outcomes are
  // accepted. The out pointer must still be null, or a caller would own books from a failed call.
  EXPECT_TRUE(outcome == kDavExists || outcome == kDavForbidden || outcome == kDavServerError) << error.message;
  EXPECT_NE(kDavOk, outcome);
  EXPECT_EQ(nullptr, twice);
}

TEST_F(ServerTest, ACreateOfACardThatIsThereIsChanged) {
  std::string book = fresh_book();
  std::string href = book + "one.vcf";
  std::string data = card("one", "One");
  put_new(book, href, data);
  DavWritten written{};
  DavError error{};
  // The data is the very same as that of the first put, so it is the card's presence and not a
  // difference in content that is refused. 412 is HTTP's Precondition Failed.
  EXPECT_EQ(kDavChanged, api()->put(session_.get(), book.c_str(), href.c_str(), data.data(), data.size(), nullptr,
                                    &written, &error));
  EXPECT_EQ(kDavChanged, error.outcome);
  EXPECT_EQ(412, error.http_status);
}

TEST_F(ServerTest, AnUpdateOfAnotherVersionIsChanged) {
  std::string book = fresh_book();
  std::string href = book + "one.vcf";
  std::string etag = put_new(book, href, card("one", "One"));
  std::string update = card("one", "One Changed");
  DavWritten written{};
  DavError error{};
  // This refused update must leave the card as it was. The next put names the original ETag and
  // succeeds, which it could not do if the first had altered the version.
  EXPECT_EQ(kDavChanged, api()->put(session_.get(), book.c_str(), href.c_str(), update.data(), update.size(),
                                    "\"not-the-etag\"", &written, &error));
  ASSERT_EQ(kDavOk, api()->put(session_.get(), book.c_str(), href.c_str(), update.data(), update.size(),
                               etag.c_str(), &written, &error))
      << error.message;
  EXPECT_TRUE(written.has_etag);
  EXPECT_NE(etag, written.etag);
}

TEST_F(ServerTest, SyncsFromNothingThenFromItsToken) {
  std::string book = fresh_book();
  std::string etag_a = put_new(book, book + "a.vcf", card("a", "A"));
  put_new(book, book + "b.vcf", card("b", "B"));
  ItemsPtr first = sync(book, "");
  ASSERT_TRUE(first);
  EXPECT_EQ(2u, first->count);
  ASSERT_NE(nullptr, find_item(first.get(), book + "a.vcf"));
  EXPECT_EQ(etag_a, find_item(first.get(), book + "a.vcf")->etag);
  EXPECT_STRNE("", first->sync_token);
  std::string token = first->sync_token;

  DavWritten written{};
  DavError error{};
  std::string changed = card("a", "A Changed");
  ASSERT_EQ(kDavOk, api()->put(session_.get(), book.c_str(), (book + "a.vcf").c_str(), changed.data(),
                               changed.size(), etag_a.c_str(), &written, &error))
      << error.message;
  put_new(book, book + "c.vcf", card("c", "C"));
  // The null stands where a known ETag would go, so this removal is not tied to a version.
  ASSERT_EQ(kDavOk, api()->remove(session_.get(), book.c_str(), (book + "b.vcf").c_str(), nullptr, &error))
      << error.message;

  ItemsPtr next = sync(book, token);
  ASSERT_TRUE(next);
  // Three changes lie between the two tokens: a.vcf updated, b.vcf removed, c.vcf added. The
  // removed card is still reported, with kDavGone as its outcome, because a caller has to learn of
  // it to drop its own copy.
  EXPECT_EQ(3u, next->count);
  const DavItem* a = find_item(next.get(), book + "a.vcf");
  const DavItem* b = find_item(next.get(), book + "b.vcf");
  const DavItem* c = find_item(next.get(), book + "c.vcf");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(kDavOk, a->outcome);
  EXPECT_STREQ(written.etag, a->etag);
  EXPECT_EQ(kDavGone, b->outcome);
  EXPECT_EQ(kDavOk, c->outcome);
  EXPECT_STRNE(token.c_str(), next->sync_token);

  // Asking again with the newest token and no change in between must give an empty but non-null
  // result: "nothing new" is a success, not a missing answer.
  ItemsPtr quiet = sync(book, next->sync_token);
  ASSERT_TRUE(quiet);
  EXPECT_EQ(0u, quiet->count);
}

// A refused token has an outcome of its own, apart from other failures, so that a caller can tell
// when to fall back on a full listing. The message has to say so too, and no items may be handed
// out.
TEST_F(ServerTest, ATokenTheServerDoesNotKnowIsRefused) {
  std::string book = fresh_book();
  put_new(book, book + "a.vcf", card("a", "A"));
  std::string stale = g_server.name == "radicale" ? "http://radicale.org/ns/sync/0000000000000000"
                                                  : "0000000000000000000000000000000000000000";
  DavItems* items = nullptr;
  DavError error{};
  EXPECT_EQ(kDavTokenRefused, api()->sync(session_.get(), book.c_str(), stale.c_str(), &items, &error))
      << error.message;
  EXPECT_EQ(nullptr, items);
  EXPECT_NE(nullptr, std::strstr(error.message, "listed in full")) << error.message;
}

TEST_F(ServerTest, ListsWhatSyncGives) {
  std::string book = fresh_book();
  put_new(book, book + "a.vcf", card("a", "A"));
  put_new(book, book + "b.vcf", card("b", "B"));
  DavItems* listed = nullptr;
  DavError error{};
  ASSERT_EQ(kDavOk, api()->list(session_.get(), book.c_str(), &listed, &error)) << error.message;
  ItemsPtr hold(listed);
  ItemsPtr synced = sync(book, "");
  // With equal counts, and each listed href found in the sync with the same ETag, the two views
  // agree. The order of the items is not compared.
  ASSERT_EQ(synced->count, listed->count);
  for (size_t i = 0; i < listed->count; ++i) {
    const DavItem* same = find_item(synced.get(), listed->items[i].href);
    ASSERT_NE(nullptr, same) << listed->items[i].href;
    EXPECT_STREQ(same->etag, listed->items[i].etag);
  }
  EXPECT_STRNE("", listed->sync_token);
}

// The card's lines in order, each without its CR LF; false when a line
// ends in a bare LF (what an XML parser's line-end normalisation leaves).
bool crlf_lines(const std::string& data, std::vector<std::string>& lines) {
  // "A\r\nB\r\n" gives "A" and "B": the first LF is at 2, the byte before it is CR, so one byte is
  // kept and the next line starts at 3. Empty data is true with no lines; a last line without its
  // LF is false. After false, `lines` keeps those read so far.
  lines.clear();
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    // The test end == start catches an LF with nothing before it on its line. It has to come
    // before data[end - 1], which for an LF at position 0 would read in front of the string.
    if (end == std::string::npos || end == start || data[end - 1] != '\r') return false;
    lines.push_back(data.substr(start, end - 1 - start));
    start = end + 1;
  }
  return true;
}

TEST_F(ServerTest, MultigetKeepsCrLfByteForByte) {
  std::string book = fresh_book();
  std::vector<std::string> hrefs, cards;
  for (int i = 0; i < 3; ++i) {
    std::string uid = "m" + std::to_string(i);
    hrefs.push_back(book + uid + ".vcf");
    // The names hold &, < and >, characters that need escaping when a card travels inside the XML
    // of a multiget answer.
    cards.push_back(card(uid, "Multi & <" + std::to_string(i) + ">"));
    put_new(book, hrefs.back(), cards.back());
  }
  // One card that was never created is asked for along with the three real ones. It must come back
  // as a fourth item with its own kDavGone, without failing the call.
  hrefs.push_back(book + "missing.vcf");
  std::vector<const char*> asked;
  // The pointers lead into the strings of `hrefs`, so this runs after the last push_back; growing
  // the vector later could move the strings and leave them dangling.
  for (const std::string& h : hrefs) asked.push_back(h.c_str());
  DavItems* got = nullptr;
  DavError error{};
  ASSERT_EQ(kDavOk, api()->multiget(session_.get(), book.c_str(), asked.data(), asked.size(), &got, &error))
      << error.message;
  ItemsPtr hold(got);
  ASSERT_EQ(4u, got->count);
  for (int i = 0; i < 3; ++i) {
    // Items are expected in the order they were asked for, which lets the test match them by
    // index; the missing card is therefore item 3.
    EXPECT_EQ(hrefs[i], got->items[i].href);
    ASSERT_EQ(kDavOk, got->items[i].outcome);
    EXPECT_STRNE("", got->items[i].etag);
    std::string data(got->items[i].data, got->items[i].length);
    // Radicale writes a card again in its own order of properties; the
    // lines are the ones sent, each ending in CR LF.
    std::vector<std::string> sent, came;
    ASSERT_TRUE(crlf_lines(cards[i], sent));
    ASSERT_TRUE(crlf_lines(data, came)) << "a line without its CR: " << data;
    std::sort(sent.begin(), sent.end());
    std::sort(came.begin(), came.end());
    EXPECT_EQ(sent, came);
    if (g_server.name == "xandikos") {
      EXPECT_EQ(cards[i], data);
    }

    // A GET of it gives the same bytes, byte for byte.
    DavItems* one = nullptr;
    ASSERT_EQ(kDavOk, api()->get(session_.get(), book.c_str(), hrefs[i].c_str(), &one, &error)) << error.message;
    ItemsPtr hold_one(one);
    EXPECT_EQ(std::string(one->items[0].data, one->items[0].length), data);
    EXPECT_STREQ(got->items[i].etag, one->items[0].etag);
  }
  EXPECT_EQ(kDavGone, got->items[3].outcome);
}

TEST_F(ServerTest, DeletesOnlyTheVersionItKnows) {
  std::string book = fresh_book();
  std::string href = book + "d.vcf";
  std::string etag = put_new(book, href, card("d", "D"));
  DavError error{};
  EXPECT_EQ(kDavChanged, api()->remove(session_.get(), book.c_str(), href.c_str(), "\"wrong\"", &error));
  ASSERT_EQ(kDavOk, api()->remove(session_.get(), book.c_str(), href.c_str(), etag.c_str(), &error))
      << error.message;
  int32_t again = api()->remove(session_.get(), book.c_str(), href.c_str(), etag.c_str(), &error);
  // The card is gone by now, yet the request still names an ETag. A server may report the missing
  // card or the failed condition first, so either outcome passes.
  EXPECT_TRUE(again == kDavGone || again == kDavChanged) << error.message;
  DavItems* gone = nullptr;
  EXPECT_EQ(kDavGone, api()->get(session_.get(), book.c_str(), href.c_str(), &gone, &error));
  EXPECT_EQ(nullptr, gone);
}

TEST_F(ServerTest, RefusesCardsOutsideTheBook) {
  std::string book = fresh_book();
  std::string data = card("x", "X");
  DavWritten written{};
  DavError error{};
  // Three shapes of href that do not lie in the book: an absolute path elsewhere, a relative path
  // that climbs, and a bare name.
  const char* outside[] = {"/elsewhere/x.vcf", "../x.vcf", "x.vcf"};
  for (const char* href : outside) {
    EXPECT_EQ(kDavRefused, api()->put(session_.get(), book.c_str(), href, data.data(), data.size(), nullptr,
                                      &written, &error))
        << href;
  }
  // This one begins with the book's own path, so a plain prefix comparison would accept it.
  // Resolved, /ann/b/../x.vcf is /ann/x.vcf, which is outside /ann/b/.
  std::string dotted = book + "../x.vcf";
  EXPECT_EQ(kDavRefused, api()->put(session_.get(), book.c_str(), dotted.c_str(), data.data(), data.size(), nullptr,
                                    &written, &error));
}

TEST_F(ServerTest, TheBookItselfAsTheUrlIsItsOwnDiscovery) {
  std::string book = fresh_book();
  std::string url = g_server.url.substr(0, g_server.url.size() - 1) + book;
  SessionPtr direct = open_session(Options(url, g_server.user, g_server.password));
  DavBooks* books = nullptr;
  DavError error{};
  ASSERT_EQ(kDavOk, api()->discover(direct.get(), &books, &error)) << error.message;
  BooksPtr hold(books);
  ASSERT_EQ(1u, books->count);
  EXPECT_EQ(book, books->books[0].href);
}

TEST(Login, AWrongPasswordIsWrongCredentials) {
  if (g_server.user.empty()) {
    GTEST_SKIP() << g_server.name << " has no login";
  }
  std::string wrong = g_server.password + "-wrong";
  // Opening succeeds even with a wrong password, since open sends nothing. The login is judged at
  // the first request, here the discovery.
  SessionPtr session = open_session(Options(g_server.url, g_server.user, wrong));
  DavBooks* books = nullptr;
  DavError error{};
  EXPECT_EQ(kDavWrongCredentials, api()->discover(session.get(), &books, &error)) << error.message;
  EXPECT_EQ(401, error.http_status);
  expect_clean(error, wrong);
  EXPECT_EQ(nullptr, books);
}

// --- Refusals that need no server ---

TEST(Refusal, PlainHttpToAnotherHost) {
  // A public name, a private address, and a name that merely begins with "localhost"; the last
  // would pass if the host were compared by prefix.
  const char* urls[] = {"http://dav.example.com/", "http://10.1.2.3:5232/", "http://localhost.example.com/"};
  for (const char* url : urls) {
    Options o(url, "ann", "secret-in-refusal");
    DavSession* session = nullptr;
    DavError error{};
    EXPECT_EQ(kDavRefused, api()->open(o.get(), &session, &error)) << url;
    EXPECT_EQ(nullptr, session);
    EXPECT_NE(nullptr, std::strstr(error.message, "refusing plain http://")) << error.message;
    expect_clean(error, "secret-in-refusal");
  }
  // Here the scheme is https, so what is refused is the login written into the URL itself.
  Options with_login("https://ann:pw@dav.example.com/", "", "");
  DavSession* session = nullptr;
  DavError error{};
  EXPECT_EQ(kDavRefused, api()->open(with_login.get(), &session, &error));
  Options other("http://127.0.0.1:1/", "", "");
  other.get();
  // Raised after get(), which does not touch the version. The same URL opens without error in the
  // test of a port with no server, so the version is what makes this open fail.
  other.o.version = QUORBEL_DAV_VERSION + 1;
  EXPECT_EQ(kDavInternal, api()->open(&other.o, &session, &error));
  EXPECT_EQ(nullptr, session);
}

TEST(Refusal, AnotherVersionGetsNoTable) {
  char why[4200];
  auto entry = reinterpret_cast<QuorbelDavApi>(open_module("quorbel-dav.so", QUORBEL_DAV_API_SYMBOL, why, sizeof why));
  ASSERT_NE(nullptr, entry) << why;
  // The version is checked twice: here, where a caller asking for another one gets no table, and
  // again in the options given to open.
  EXPECT_EQ(nullptr, entry(QUORBEL_DAV_VERSION + 1));
  EXPECT_NE(nullptr, entry(QUORBEL_DAV_VERSION));
}

TEST(Refusal, NoServerAtThePortIsANetworkFailure) {
  // The test needs port 1 of this machine to have no listener. The session still opens, and the
  // failed connection shows at the first request.
  SessionPtr session = open_session(Options("http://127.0.0.1:1/", "ann", "pw-no-server"));
  DavBooks* books = nullptr;
  DavError error{};
  EXPECT_EQ(kDavNetwork, api()->discover(session.get(), &books, &error));
  EXPECT_NE(nullptr, std::strstr(error.message, "127.0.0.1:1")) << error.message;
  expect_clean(error, "pw-no-server");
}

// --- Against the hostile double ---

constexpr const char* kHostilePassword = "hostile-secret-pw";

class Hostile : public ::testing::Test {
 protected:
  // Starts the server once for the suite, which is why its process id, ports and folder are
  // static. A failed ASSERT returns early; TearDownTestSuite copes with whatever part was set up.
  static void SetUpTestSuite() {
    // A writable array, because mkdtemp replaces the X's in place with the name it made.
    char folder[] = "/tmp/quorbel-dav-tls.XXXXXX";
    if (mkdtemp(folder) != nullptr) tls_folder_ = folder;
    int out[2];
    ASSERT_EQ(0, pipe(out));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, and its copy of the read end
    // is closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string script = QUORBEL_DAV_HOSTILE_SERVER;
    std::vector<std::string> args = {g_python, script, "--tls", tls_folder_};
    std::vector<char*> argv;
    // argv points into the strings of `args`, which must stay unchanged until the spawn. The null
    // after them ends the list, as posix_spawnp requires.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int spawned = posix_spawnp(&pid_, g_python.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go. While it stayed open, a child that died early
    // would not show as end of file, and the loop below would wait out its whole deadline.
    close(out[1]);
    ASSERT_EQ(0, spawned) << "cannot start " << g_python;
    // Its first line is its ports; openssl may take a few seconds first.
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A read may bring just part of the line, so pieces are gathered until a newline arrives. Each
    // poll waits at most a second, so the 60 second deadline is looked at regularly; end of file
    // leaves early and the parse below then reports what was received.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      if (poll(&p, 1, 1000) <= 0) continue;
      char buffer[64];
      ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      line.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    // A line "40123 40124" gives the plain port and then the TLS port. A TLS port of 0 makes the
    // certificate test skip itself.
    ASSERT_EQ(2, std::sscanf(line.c_str(), "%d %d", &port_, &tls_port_)) << "the hostile server said: " << line;
  }

  static void TearDownTestSuite() {
    // The guard matters: kill with process id 0 would signal this program's whole process group.
    // waitpid reaps the child and makes sure it has ended before its files are removed.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
    if (!tls_folder_.empty()) {
      unlink((tls_folder_ + "/cert.pem").c_str());
      unlink((tls_folder_ + "/key.pem").c_str());
      // rmdir removes only an empty folder, so the two files must be unlinked first.
      rmdir(tls_folder_.c_str());
    }
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  SessionPtr session(const std::string& path = "", const std::string& user = "ann",
                     const std::string& password = kHostilePassword) {
    Options o(base() + path, user, password);
    // Limits small enough to be reached quickly: 1 << 20 is 1048576 bytes, the "1 MiB" that the
    // oversized-body test looks for in the message, and a stall counts after 2 seconds. The longer
    // request timeout lets the stall test tell the two apart.
    o.o.max_response_bytes = 1 << 20;
    o.o.stall_timeout_ms = 2000;
    o.o.connect_timeout_ms = 5000;
    o.o.request_timeout_ms = 20000;
    return open_session(std::move(o));
  }

  // The double's record of what it was asked.
  std::string log() {
    // Asked without a login, through the same API as other cards, with "/" as the book so that
    // /_log lies inside it. The text is copied before `hold` frees the items.
    SessionPtr s = session("", "", "");
    DavItems* items = nullptr;
    DavError error{};
    EXPECT_EQ(kDavOk, api()->get(s.get(), "/", "/_log", &items, &error)) << error.message;
    ItemsPtr hold(items);
    return items != nullptr ? std::string(items->items[0].data, items->items[0].length) : "";
  }

  // Each call uses a new session, so nothing one answer taught a connection carries over to the
  // next. The message is checked here for control bytes and the password, sparing the tests that
  // call this.
  int32_t list(const std::string& book, DavError& error) {
    SessionPtr s = session();
    DavItems* items = nullptr;
    int32_t outcome = api()->list(s.get(), book.c_str(), &items, &error);
    ItemsPtr hold(items);
    expect_clean(error, kHostilePassword);
    return outcome;
  }

  static pid_t pid_;
  static int port_;
  static int tls_port_;
  static std::string tls_folder_;
};

pid_t Hostile::pid_ = 0;
int Hostile::port_ = 0;
int Hostile::tls_port_ = 0;
std::string Hostile::tls_folder_;

TEST_F(Hostile, AnOversizedBodyIsTooLarge) {
  DavError error{};
  EXPECT_EQ(kDavTooLarge, list("/big/", error)) << error.message;
  EXPECT_NE(nullptr, std::strstr(error.message, "more than 1 MiB")) << error.message;
  EXPECT_EQ(kDavTooLarge, list("/endless/", error)) << error.message;
}

TEST_F(Hostile, DeepXmlIsRefused) {
  DavError error{};
  EXPECT_EQ(kDavBadResponse, list("/deep/", error)) << error.message;
  // Several kinds of bad XML share kDavBadResponse, so the message is what shows that the depth
  // limit refused this one. The DOCTYPE and malformed tests do the same.
  EXPECT_NE(nullptr, std::strstr(error.message, "deeper than 64")) << error.message;
}

TEST_F(Hostile, ADoctypeIsRefused) {
  DavError error{};
  EXPECT_EQ(kDavBadResponse, list("/doctype/", error)) << error.message;
  EXPECT_NE(nullptr, std::strstr(error.message, "DOCTYPE")) << error.message;
}

TEST_F(Hostile, MalformedXmlIsRefused) {
  DavError error{};
  EXPECT_EQ(kDavBadResponse, list("/malformed/", error)) << error.message;
  EXPECT_NE(nullptr, std::strstr(error.message, "not well-formed")) << error.message;
}

TEST_F(Hostile, HrefsOutsideTheBookAreRefused) {
  DavError error{};
  EXPECT_EQ(kDavBadResponse, list("/dotdot/", error)) << error.message;
  // Three rules end in the same outcome: a climbing path, another server, and a path on this
  // server but outside the book. The wording tells which of them applied.
  EXPECT_NE(nullptr, std::strstr(error.message, "'..'")) << error.message;
  EXPECT_EQ(kDavBadResponse, list("/elsewhere/", error)) << error.message;
  EXPECT_NE(nullptr, std::strstr(error.message, "another server")) << error.message;
  EXPECT_EQ(kDavBadResponse, list("/outside/", error)) << error.message;
  EXPECT_NE(nullptr, std::strstr(error.message, "outside the address book")) << error.message;
}

TEST_F(Hostile, ARedirectToAnotherHostGetsNoLogin) {
  SessionPtr s = session();
  DavBooks* books = nullptr;
  DavError error{};
  EXPECT_EQ(kDavRefused, api()->discover(s.get(), &books, &error)) << error.message;
  EXPECT_NE(nullptr, std::strstr(error.message, "another server")) << error.message;
  expect_clean(error, kHostilePassword);

  // After a login the server asked for, too.
  SessionPtr logged = session("authredirect/");
  EXPECT_EQ(kDavRefused, api()->discover(logged.get(), &books, &error)) << error.message;
  std::string card = "BEGIN:VCARD\r\nEND:VCARD\r\n";
  DavWritten written{};
  // Discovery refuses the foreign redirect itself, while a put does not follow redirects and
  // reports one as a server error.
  EXPECT_EQ(kDavServerError, api()->put(logged.get(), "/authredirect/", "/authredirect/x.vcf", card.data(),
                                        card.size(), nullptr, &written, &error))
      << error.message;
  EXPECT_NE(nullptr, std::strstr(error.message, "elsewhere")) << error.message;
  std::string seen = log();
  EXPECT_EQ(std::string::npos, seen.find("/capture")) << seen;
  EXPECT_EQ(std::string::npos, seen.find("localhost")) << seen;
  EXPECT_NE(std::string::npos, seen.find("PROPFIND /authredirect/ 127.0.0.1:" + std::to_string(port_) + " Basic"))
      << seen;
}

TEST_F(Hostile, AStallingServerTimesOut) {
  auto start = std::chrono::steady_clock::now();
  DavError error{};
  EXPECT_EQ(kDavTimeout, list("/stall/", error)) << error.message;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The bound lies between the 2 second stall limit and the 20 second request limit, so passing
  // shows that the stall limit ended the wait.
  EXPECT_LT(seconds, 10.0);
  EXPECT_NE(nullptr, std::strstr(error.message, ("127.0.0.1:" + std::to_string(port_)).c_str())) << error.message;
  std::printf("a stalled answer failed after %.1f s: %s\n", seconds, error.message);
}

TEST_F(Hostile, DigestIsAnsweredWithDigestOnly) {
  SessionPtr s = session("", "ann", "digest-secret-pw");
  DavItems* items = nullptr;
  DavError error{};
  ASSERT_EQ(kDavOk, api()->list(s.get(), "/digest/book/", &items, &error)) << error.message;
  ItemsPtr hold(items);
  EXPECT_EQ(1u, items->count);
  DavItems* one = nullptr;
  ASSERT_EQ(kDavOk, api()->get(s.get(), "/digest/book/", "/digest/book/a.vcf", &one, &error)) << error.message;
  ItemsPtr hold_one(one);
  EXPECT_STREQ("\"d1\"", one->items[0].etag);

  // A separate session, so the login that worked above cannot be reused for this one.
  SessionPtr wrong = session("", "ann", "not-the-digest-pw");
  DavItems* none = nullptr;
  EXPECT_EQ(kDavWrongCredentials, api()->list(wrong.get(), "/digest/book/", &none, &error));
  expect_clean(error, "not-the-digest-pw");

  std::string seen = log();
  EXPECT_NE(std::string::npos, seen.find("/digest/book/ 127.0.0.1:" + std::to_string(port_) + " Digest")) << seen;
  // Visits each mention of /digest/ and cuts from there to the end of its line, where the login
  // scheme follows the path and host. If the last line has no newline, the huge count makes substr
  // take the rest. Starting the next search at at + 1 keeps the loop moving.
  for (size_t at = seen.find("/digest/"); at != std::string::npos; at = seen.find("/digest/", at + 1)) {
    std::string line = seen.substr(at, seen.find('\n', at) - at);
    EXPECT_EQ(std::string::npos, line.find("Basic")) << line;
  }
}

TEST_F(Hostile, ServerWordsAreMadeVisible) {
  SessionPtr s = session();
  std::string card = "BEGIN:VCARD\r\nEND:VCARD\r\n";
  DavWritten written{};
  DavError error{};
  EXPECT_EQ(kDavServerError, api()->put(s.get(), "/controls/", "/controls/x.vcf", card.data(), card.size(), nullptr,
                                        &written, &error));
  EXPECT_EQ(400, error.http_status);
  // The escape byte 0x1B from the server must appear as the four visible characters \x1B, so the
  // colour sequence after it is plain text and cannot act on a terminal.
  EXPECT_NE(nullptr, std::strstr(error.message, "\\x1B[31mred")) << error.message;
  expect_clean(error, kHostilePassword);
}

TEST_F(Hostile, AnOversizedCardIsSetAsideAlone) {
  SessionPtr s = session();
  const char* hrefs[] = {"/bigcard/a.vcf", "/bigcard/b.vcf", "/bigcard/c.vcf"};
  DavItems* items = nullptr;
  DavError error{};
  ASSERT_EQ(kDavOk, api()->multiget(s.get(), "/bigcard/", hrefs, 3, &items, &error)) << error.message;
  ItemsPtr hold(items);
  ASSERT_EQ(3u, items->count);
  // The call as a whole succeeds and the excess is told per item: the middle card has kDavTooLarge
  // and no data, while its neighbours arrive as usual.
  EXPECT_EQ(kDavOk, items->items[0].outcome);
  EXPECT_EQ(kDavTooLarge, items->items[1].outcome);
  EXPECT_EQ(0u, items->items[1].length);
  EXPECT_EQ(kDavOk, items->items[2].outcome);
}

TEST_F(Hostile, ATruncatedSyncIsAskedAgain) {
  SessionPtr s = session();
  DavItems* items = nullptr;
  DavError error{};
  ASSERT_EQ(kDavOk, api()->sync(s.get(), "/truncated/", "", &items, &error)) << error.message;
  ItemsPtr hold(items);
  // One call to sync went back to the server until the answer was complete: three requests, their
  // items merged into one result, and the token of the last answer kept. A caller that stored an
  // earlier token would be told of some changes again.
  EXPECT_EQ(3u, items->requests);
  EXPECT_STREQ("t3", items->sync_token);
  ASSERT_EQ(4u, items->count);
  EXPECT_EQ(kDavGone, find_item(items, "/truncated/a.vcf")->outcome);
  EXPECT_EQ(kDavOk, find_item(items, "/truncated/b.vcf")->outcome);
  EXPECT_EQ(kDavOk, find_item(items, "/truncated/d.vcf")->outcome);

  DavItems* refused = nullptr;
  EXPECT_EQ(kDavTokenRefused, api()->sync(s.get(), "/truncated/", "t0", &refused, &error)) << error.message;
  EXPECT_EQ(409, error.http_status);

  // A server that keeps saying "more" with an unchanged token would have the client ask forever,
  // so a repeated token ends the sync as a bad response.
  EXPECT_EQ(kDavBadResponse, api()->sync(s.get(), "/looping/", "", &refused, &error)) << error.message;
  EXPECT_NE(nullptr, std::strstr(error.message, "same token")) << error.message;
}

TEST_F(Hostile, CertificatesAreChecked) {
  if (tls_port_ == 0) {
    GTEST_SKIP() << "no openssl to make a certificate with";
  }
  std::string url = "https://127.0.0.1:" + std::to_string(tls_port_) + "/";
  // Opening works without the certificate being known, as nothing is sent yet; the handshake fails
  // at the first request and is reported as a network failure.
  SessionPtr untrusted = open_session(Options(url, "ann", "digest-secret-pw"));
  DavItems* items = nullptr;
  DavError error{};
  EXPECT_EQ(kDavNetwork, api()->list(untrusted.get(), "/digest/book/", &items, &error));
  EXPECT_NE(nullptr, std::strstr(error.message, "certificate")) << error.message;
  expect_clean(error, "digest-secret-pw");

  Options with_ca(url, "ann", "digest-secret-pw");
  // Naming the server's own certificate as the CA file is the sole difference from the session
  // above. It must be set before open_session, which reads it through get().
  with_ca.ca_file = tls_folder_ + "/cert.pem";
  SessionPtr trusted = open_session(std::move(with_ca));
  ASSERT_EQ(kDavOk, api()->list(trusted.get(), "/digest/book/", &items, &error)) << error.message;
  ItemsPtr hold(items);
  EXPECT_EQ(1u, items->count);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has already taken its own flags out of argv, so the mode is argv[1] even when a
  // --gtest_filter came before it.
  std::string which = argc > 1 ? argv[1] : "";
  if (argc > 2) g_python = argv[2];
  const char* filter = nullptr;
  if (which == "radicale" || which == "xandikos") {
    std::string prefix = which == "radicale" ? "QUORBEL_TEST_RADICALE_" : "QUORBEL_TEST_XANDIKOS_";
    const char* url = std::getenv((prefix + "URL").c_str());
    if (url == nullptr || url[0] == 0) {
      std::printf("no %s server (scripts/with-%s.sh starts one): skipped\n", which.c_str(), which.c_str());
      return 77;
    }
    const char* user = std::getenv((prefix + "USER").c_str());
    const char* password = std::getenv((prefix + "PASSWORD").c_str());
    // The URL is required, but a missing user or password becomes "", which means a server without
    // a login.
    g_server = Server{which, url, user != nullptr ? user : "", password != nullptr ? password : ""};
    filter = "ServerTest.*:Login.*:Refusal.*";
  } else if (which == "hostile") {
    if (access(QUORBEL_DAV_HOSTILE_SERVER, R_OK) != 0) return 77;
    filter = "Hostile.*";
  } else {
    std::fprintf(stderr, "usage: %s radicale|xandikos|hostile [python3]\n", argv[0]);
    return 2;
  }
  // "*" is GoogleTest's default, so the mode's filter applies when the command line gave none, and
  // a filter given by hand wins. Without this, the tests meant for the other kind of server would
  // run too.
  if (::testing::GTEST_FLAG(filter) == "*") ::testing::GTEST_FLAG(filter) = filter;
  return RUN_ALL_TESTS();
}
