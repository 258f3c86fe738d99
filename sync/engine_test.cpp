// How the engine lists a book in full (a first sync, a token the server no
// longer knows): by a sync from no token where the server has one, by
// PROPFIND where it has none; either way every card comes into the list.
// A book of the test's own stands behind the transport's table.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sync/engine.h"

namespace {

struct FakeBook {
  bool has_sync = true;               // answers sync-collection at all
  int32_t sync_fails = kDavOk;        // else how a sync-collection fails (a login refused, a timeout)
  std::string known_token = "token-2";  // the one token it knows
  std::map<std::string, std::string> cards;  // href -> card
  std::map<std::string, int> revision;       // href -> how often it was written since
  std::vector<std::string> asked;            // "sync TOKEN", "list", "multiget N"
  std::string race;  // another client's card, written just before the next PUT arrives
};
FakeBook* book = nullptr;

struct Holder : DavItems {
  std::vector<DavItem> list;
  std::deque<std::string> texts;
  const char* keep(const std::string& s) { return texts.emplace_back(s).c_str(); }
};

std::string etag_of(const std::string& href) {
  int n = book->revision[href];
  return "\"e-" + href + (n ? "-" + std::to_string(n) : "") + "\"";
}

DavItems* every_card(bool with_data) {
  auto* h = new Holder();
  for (const auto& c : book->cards) {
    DavItem it{};
    it.href = h->keep(c.first);
    it.etag = h->keep(etag_of(c.first));
    if (with_data) {
      it.data = h->keep(c.second);
      it.length = c.second.size();
    }
    it.outcome = kDavOk;
    h->list.push_back(it);
  }
  h->items = h->list.data();
  h->count = h->list.size();
  h->sync_token = h->keep(book->known_token);
  h->requests = 1;
  return h;
}

int32_t fail(DavError* e, int32_t outcome, int status) {
  e->outcome = outcome;
  e->http_status = status;
  std::snprintf(e->message, sizeof e->message, "HTTP %d", status);
  return outcome;
}

int32_t fake_sync(DavSession*, const char*, const char* token, DavItems** out, DavError* e) {
  book->asked.push_back(std::string("sync ") + token);
  *out = nullptr;
  if (!book->has_sync) return fail(e, kDavServerError, 501);
  if (book->sync_fails != kDavOk) return fail(e, book->sync_fails, book->sync_fails == kDavWrongCredentials ? 401 : 0);
  if (token[0] != 0 && token != book->known_token) return fail(e, kDavTokenRefused, 403);
  *out = every_card(false);
  if (token[0] != 0) (*out)->count = 0;  // nothing changed since the token it knows
  return kDavOk;
}

int32_t fake_list(DavSession*, const char*, DavItems** out, DavError*) {
  book->asked.push_back("list");
  *out = every_card(false);
  return kDavOk;
}

int32_t fake_multiget(DavSession*, const char*, const char* const*, size_t count, DavItems** out, DavError*) {
  book->asked.push_back("multiget " + std::to_string(count));
  *out = every_card(true);
  return kDavOk;
}

void fake_free(DavItems* items) { delete static_cast<Holder*>(items); }

int32_t fake_get(DavSession*, const char*, const char* href, DavItems** out, DavError* e) {
  book->asked.push_back(std::string("get ") + href);
  *out = nullptr;
  if (!book->cards.count(href)) return fail(e, kDavGone, 404);
  auto* h = new Holder();
  DavItem it{};
  it.href = h->keep(href);
  it.etag = h->keep(etag_of(href));
  it.data = h->keep(book->cards[href]);
  it.length = book->cards[href].size();
  it.outcome = kDavOk;
  h->list.push_back(it);
  h->items = h->list.data();
  h->count = 1;
  h->sync_token = h->keep(book->known_token);
  *out = h;
  return kDavOk;
}

int32_t fake_put(DavSession*, const char*, const char* href, const char* card, size_t length, const char* if_match,
                 DavWritten* written, DavError* e) {
  book->asked.push_back(std::string("put ") + href);
  if (!book->race.empty()) {
    book->cards[href] = std::exchange(book->race, "");
    ++book->revision[href];
  }
  bool create = if_match == nullptr || if_match[0] == 0;
  if (create ? book->cards.count(href) != 0 : !book->cards.count(href) || etag_of(href) != if_match)
    return fail(e, kDavChanged, 412);
  book->cards[href].assign(card, length);
  ++book->revision[href];
  written->http_status = 204;
  written->has_etag = 0;
  return kDavOk;
}

DavApi fake_api() {
  DavApi api{};
  api.version = QUORBEL_DAV_VERSION;
  api.sync = fake_sync;
  api.list = fake_list;
  api.multiget = fake_multiget;
  api.free_items = fake_free;
  api.get = fake_get;
  api.put = fake_put;
  return api;
}

std::string card(const char* uid, const char* family) {
  return std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:") + uid + "\r\nN:" + family + ";Ann;;;\r\nFN:Ann " + family +
         "\r\nADR:;;1 Main St;Springfield;IL;62704;\r\nEND:VCARD\r\n";
}

struct Case {
  const char* what;
  bool has_sync;
  const char* token;  // the state's ("" : a first sync)
  std::vector<std::string> asked;
  int32_t sync_fails = kDavOk;
  bool ok = true;
};

TEST(EngineListing, InFullBySyncWhereTheServerHasOneElseByPropfind) {
  const Case cases[] = {
      {"a first sync, by sync-collection", true, "", {"sync ", "multiget 2"}},
      {"a first sync, a server without sync-collection", false, "", {"sync ", "list", "multiget 2"}},
      {"a token the server no longer knows", true, "token-1", {"sync token-1", "sync ", "multiget 2"}},
      {"a 403 for the report", true, "", {"sync ", "list", "multiget 2"}, kDavForbidden},
      {"even no token refused", true, "", {"sync ", "list", "multiget 2"}, kDavTokenRefused},
      // A failure that a PROPFIND would only repeat is said once.
      {"a login refused", true, "", {"sync "}, kDavWrongCredentials, false},
      {"a server too slow", true, "", {"sync "}, kDavTimeout, false},
      {"a server gone", true, "token-1", {"sync token-1"}, kDavNetwork, false},
  };
  for (const Case& c : cases) {
    FakeBook fake;
    fake.has_sync = c.has_sync;
    fake.sync_fails = c.sync_fails;
    fake.cards["/book/a.vcf"] = card("a", "Able");
    fake.cards["/book/b.vcf"] = card("b", "Baker");
    book = &fake;
    DavApi api = fake_api();
    SyncState state;
    state.token = c.token;
    CategoryTable table{};
    SyncOptions options;
    options.room = 100;
    SyncResult r = run_sync(
        api, nullptr, "/book/", {}, state, table, options, [](const SyncState&, std::string&) { return true; },
        [](const char*, const std::string&, const std::string&, std::string&) { return true; });
    EXPECT_EQ(c.ok, r.ok) << c.what;
    EXPECT_EQ(fake.asked, c.asked) << c.what;
    if (!c.ok) {
      ASSERT_FALSE(r.lines.empty()) << c.what;
      EXPECT_NE(std::string::npos, r.lines.back().find("could not be listed")) << r.lines.back();
      book = nullptr;
      continue;
    }
    ASSERT_EQ(r.changes.size(), 2u) << c.what;
    EXPECT_EQ(r.list.added, 2u) << c.what;
    EXPECT_EQ(r.state.token, "token-2") << c.what;
    EXPECT_EQ(r.state.entries.size(), 2u) << c.what;
    book = nullptr;
  }
}

}  // namespace

namespace {

// A card from the server names a category the list lacks: it takes a blank
// category no record of the list is filed under, never one that is in use.
TEST(RecordOfCard, ANewCategoryNameTakesNoBlankCategoryInUse) {
  const std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Hopper;Grace;;;\r\nCATEGORIES:Choir\r\nEND:VCARD\r\n";
  CategoryTable table{};
  AddressRecord record{};
  ASSERT_TRUE(record_of_card(text, table, record, 0x01));
  EXPECT_EQ(0x02, record.categories);
  EXPECT_EQ(0, table.names[0][0]);
  EXPECT_EQ(std::string("Choir"), std::string(table.names[1], strnlen(table.names[1], kCategoryNameLength)));
}

}  // namespace

namespace {

// A card without a UID that a sync took into the list, stopped before it
// wrote its state down: the next sync knows the card by the record's kept
// card, and neither side gets it twice.
TEST(EnginePairing, ACardWithoutUidIsKnownByTheRecordsKeptCard) {
  const std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Nouid;Nan;;;\r\nFN:Nan Nouid\r\nEND:VCARD\r\n";
  FakeBook fake;
  fake.cards["/book/a.vcf"] = card("a", "Able");
  fake.cards["/book/n.vcf"] = text;
  book = &fake;
  DavApi api = fake_api();
  CategoryTable table{};
  AddressRecord record{};
  ASSERT_TRUE(record_of_card(text, table, record));
  KeptCard kept;
  kept.uid = "u-local";
  kept.base = &record;
  kept.card = text;
  AddressRecord able{};
  ASSERT_TRUE(record_of_card(card("a", "Able"), table, able));
  std::vector<LocalContact> local = {{"a", able, nullptr}, {"u-local", record, &kept}};
  SyncState state;
  state.token = "token-1";  // the one before the stopped sync: the server lists the book in full
  state.entries.push_back({"/book/a.vcf", "\"e-/book/a.vcf\"", "a"});
  SyncOptions options;
  options.room = 100;
  options.dry_run = true;
  SyncResult r = run_sync(
      api, nullptr, "/book/", local, state, table, options, [](const SyncState&, std::string&) { return true; },
      [](const char*, const std::string&, const std::string&, std::string&) { return true; });
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(0u, r.list.added);
  EXPECT_EQ(0u, r.server.added);
  for (const std::string& line : r.lines) EXPECT_EQ(std::string::npos, line.find("would add")) << line;
  book = nullptr;
}

}  // namespace

namespace {

// A second computer's first sync: a record typed in its list (no kept
// card) pairs with the book's card of the same name and address. Neither
// is known to be the newer, so where they differ the sync says so and
// changes neither side, unless a policy is given.
TEST(EnginePairing, ARecordTypedInTheListAndACardOfTheBookDifferingAreAConflict) {
  struct Case {
    const char* what;
    const char* phone;  // the typed record's
    ConflictPolicy policy;
    bool ok;
    const char* says;  // a line of the report ("" : no conflict)
    size_t list_changed, server_changed;
  } cases[] = {
      {"the same values", "555-0100", ConflictPolicy::Stop, true, "", 0, 0},
      {"another phone, stop", "555-0199", ConflictPolicy::Stop, false,
       "conflict: Able, Ann: phone: the list has \"555-0199\", the server \"555-0100\"; left as it is on both sides", 0,
       0},
      {"another phone, the server's", "555-0199", ConflictPolicy::Server, true, "the server's taken", 1, 0},
      {"another phone, the list's", "555-0199", ConflictPolicy::Local, true, "the list's taken", 0, 1},
  };
  for (const Case& c : cases) {
    FakeBook fake;
    fake.cards["/book/a.vcf"] = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a\r\nN:Able;Ann;;;\r\nFN:Ann Able\r\n"
                                "ADR:;;1 Main St;Springfield;IL;62704;\r\nTEL:555-0100\r\nEND:VCARD\r\n";
    book = &fake;
    DavApi api = fake_api();
    CategoryTable table{};
    AddressRecord typed{};
    ASSERT_TRUE(record_of_card(fake.cards["/book/a.vcf"], table, typed));
    std::memset(typed.phone_number, 0, sizeof typed.phone_number);
    std::memcpy(typed.phone_number, c.phone, std::strlen(c.phone));
    std::vector<LocalContact> local = {{"u-typed", typed, nullptr}};
    SyncOptions options;
    options.room = 100;
    options.dry_run = true;
    options.policy = c.policy;
    SyncResult r = run_sync(
        api, nullptr, "/book/", local, SyncState{}, table, options, [](const SyncState&, std::string&) { return true; },
        [](const char*, const std::string&, const std::string&, std::string&) { return true; });
    EXPECT_EQ(c.ok, r.ok) << c.what;
    bool said = c.says[0] == 0;
    for (const std::string& line : r.lines) {
      said = said || line.find(c.says) != std::string::npos;
      EXPECT_EQ(std::string::npos, line.find("would add")) << c.what << ": " << line;
    }
    EXPECT_TRUE(said) << c.what;
    EXPECT_EQ(c.list_changed, r.list.changed) << c.what;
    EXPECT_EQ(c.server_changed, r.server.changed) << c.what;
    book = nullptr;
  }
}

}  // namespace

namespace {

// The list changed the city; the phone changed the number on the server,
// then again while the list's change was on its way (a 412). What the
// server changed meanwhile is the server's: the change goes out again,
// merged with the card as it is now, with no conflict.
TEST(EngineWrites, AChangeSentAgainAfterA412MergesWithTheCardItWasMergedWith) {
  auto with_phone = [](const char* phone) {
    return std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a\r\nN:Able;Ann;;;\r\nFN:Ann Able\r\n"
                       "ADR:;;1 Main St;Springfield;IL;62704;\r\nTEL:") +
           phone + "\r\nEND:VCARD\r\n";
  };
  FakeBook fake;
  fake.cards["/book/a.vcf"] = with_phone("555-0102");
  fake.race = with_phone("555-0103");
  book = &fake;
  DavApi api = fake_api();
  CategoryTable table{};
  AddressRecord base{};
  ASSERT_TRUE(record_of_card(with_phone("555-0101"), table, base));
  KeptCard kept;
  kept.uid = "a";
  kept.base = &base;
  kept.card = with_phone("555-0101");
  AddressRecord changed = base;
  std::memset(changed.city, 0, sizeof changed.city);
  std::memcpy(changed.city, "Ogdenville", 10);
  SyncState state;
  state.token = "token-2";
  state.entries.push_back({"/book/a.vcf", "\"e-old\"", "a"});
  SyncOptions options;
  options.room = 100;
  SyncResult r = run_sync(
      api, nullptr, "/book/", {{"a", changed, &kept}}, state, table, options,
      [](const SyncState&, std::string&) { return true; },
      [](const char*, const std::string&, const std::string&, std::string&) { return true; });
  for (const std::string& line : r.lines) EXPECT_EQ(std::string::npos, line.find("conflict")) << line;
  EXPECT_TRUE(r.ok);
  const std::string& now = fake.cards["/book/a.vcf"];
  EXPECT_NE(std::string::npos, now.find("Ogdenville")) << now;
  EXPECT_NE(std::string::npos, now.find("TEL:555-0103")) << now;
  ASSERT_EQ(1u, r.changes.size());
  EXPECT_EQ(std::string("555-0103"), std::string(r.changes[0].record.phone_number));
  book = nullptr;
}

}  // namespace

namespace {

// A record whose kept card was lost, and whose card the server no longer
// has: nothing says the record is as the card was, so it goes back to the
// server rather than out of the list.
TEST(EnginePairing, ARecordWithoutABaseIsPutBackNotRemoved) {
  FakeBook fake;  // an empty book
  book = &fake;
  DavApi api = fake_api();
  CategoryTable table{};
  AddressRecord able{};
  ASSERT_TRUE(record_of_card(card("a", "Able"), table, able));
  SyncState state;
  state.token = "token-1";  // one the book no longer knows: listed in full, the card is gone
  state.entries.push_back({"/book/a.vcf", "\"e-/book/a.vcf\"", "a"});
  SyncOptions options;
  options.room = 100;
  options.dry_run = true;
  SyncResult r = run_sync(
      api, nullptr, "/book/", {{"a", able, nullptr}}, state, table, options,
      [](const SyncState&, std::string&) { return true; },
      [](const char*, const std::string&, const std::string&, std::string&) { return true; });
  EXPECT_EQ(0u, r.list.removed);
  bool put_back = false;
  bool said_so = false;
  for (const std::string& line : r.lines) {
    put_back = put_back || line.find("so put back: Able, Ann") != std::string::npos;
    // As the counts have it: the card was the server's, so it changes there.
    said_so = said_so || line == "would put back on the server: Able, Ann";
  }
  EXPECT_TRUE(put_back);
  EXPECT_TRUE(said_so);
  EXPECT_EQ(1u, r.server.changed);
  EXPECT_EQ(0u, r.server.added);
  book = nullptr;
}

}  // namespace

namespace {

// A second computer's first sync, its record imported there from a card of
// its own: that card is no past of the book's, so where the two differ the
// sync says so and changes neither side. A record whose kept card is the
// book's very card shares its past, and its own change goes up.
TEST(EnginePairing, ACardImportedHereIsNoPastOfTheBooksCard) {
  const std::string books = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a\r\nN:Able;Ann;;;\r\nFN:Ann Able\r\n"
                            "ADR:;;1 Main St;Springfield;IL;62704;\r\nTEL:555-0100\r\nEND:VCARD\r\n";
  std::string mine = books;
  mine.replace(mine.find("555-0100"), 8, "555-0199");
  struct Case {
    const char* what;
    std::string kept;      // the record's kept card
    bool typed_change;     // the record's phone typed anew since
    bool ok;
    size_t server_changed;
  } cases[] = {
      {"a card of its own", mine, false, false, 0},
      {"the book's very card, changed in the list", books, true, true, 1},
  };
  for (const Case& c : cases) {
    FakeBook fake;
    fake.cards["/book/a.vcf"] = books;
    book = &fake;
    DavApi api = fake_api();
    CategoryTable table{};
    AddressRecord base{};
    ASSERT_TRUE(record_of_card(c.kept, table, base));
    KeptCard kept;
    kept.uid = "u-b";
    kept.base = &base;
    kept.card = c.kept;
    AddressRecord now = base;
    if (c.typed_change) {
      std::memset(now.phone_number, 0, sizeof now.phone_number);
      std::memcpy(now.phone_number, "555-0142", 8);
    }
    SyncOptions options;
    options.room = 100;
    options.dry_run = true;
    SyncResult r = run_sync(
        api, nullptr, "/book/", {{"u-b", now, &kept}}, SyncState{}, table, options,
        [](const SyncState&, std::string&) { return true; },
        [](const char*, const std::string&, const std::string&, std::string&) { return true; });
    EXPECT_EQ(c.ok, r.ok) << c.what;
    EXPECT_EQ(0u, r.list.changed) << c.what;
    EXPECT_EQ(c.server_changed, r.server.changed) << c.what;
    book = nullptr;
  }
}

}  // namespace

namespace {

// Another client writes while the list's change is on its way: the counts
// say what the run did, not what it planned. The same field is a conflict
// and nothing was written; another field comes into the list.
TEST(EngineWrites, TheCountsSayWhatTheWritesDid) {
  auto card_of = [](const char* phone, const char* note) {
    return std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a\r\nN:Able;Ann;;;\r\nFN:Ann Able\r\n"
                       "ADR:;;1 Main St;Springfield;IL;62704;\r\nTEL:") +
           phone + "\r\n" + (note[0] ? std::string("NOTE:") + note + "\r\n" : "") + "END:VCARD\r\n";
  };
  struct Case {
    const char* what;
    std::string race;
    bool ok;
    size_t list_changed, server_changed;
  } cases[] = {
      {"the same field", card_of("555-0177", ""), false, 0, 0},
      {"another field", card_of("555-0100", "call after 5"), true, 1, 1},
  };
  for (const Case& c : cases) {
    FakeBook fake;
    fake.cards["/book/a.vcf"] = card_of("555-0100", "");
    fake.race = c.race;
    book = &fake;
    DavApi api = fake_api();
    CategoryTable table{};
    AddressRecord base{};
    ASSERT_TRUE(record_of_card(fake.cards["/book/a.vcf"], table, base));
    KeptCard kept;
    kept.uid = "a";
    kept.base = &base;
    kept.card = fake.cards["/book/a.vcf"];
    AddressRecord changed = base;
    std::memset(changed.phone_number, 0, sizeof changed.phone_number);
    std::memcpy(changed.phone_number, "555-0199", 8);
    SyncState state;
    state.token = "token-2";
    state.entries.push_back({"/book/a.vcf", "\"e-/book/a.vcf\"", "a"});
    SyncOptions options;
    options.room = 100;
    SyncResult r = run_sync(
        api, nullptr, "/book/", {{"a", changed, &kept}}, state, table, options,
        [](const SyncState&, std::string&) { return true; },
        [](const char*, const std::string&, const std::string&, std::string&) { return true; });
    EXPECT_EQ(c.ok, r.ok) << c.what;
    EXPECT_EQ(c.list_changed, r.list.changed) << c.what;
    EXPECT_EQ(c.server_changed, r.server.changed) << c.what;
    book = nullptr;
  }
}

}  // namespace
