/*
 * Carries out CardDAV work over one Connection: finding address books, making a book, listing or
 * syncing its cards, and reading, writing or deleting them. Operations whose answer is a
 * multistatus go through ask, which sends the request and parses the reply; the others build a
 * Request and judge the status themselves. Paths from the caller and hrefs from the server are
 * normalised against the connection's origin before they are used or stored. Results are reset at
 * the start of an operation, and failures come back as an outcome code with a DavError. A book's
 * href from discover is what the card operations take, and the sync token and ETags they return
 * feed later calls.
 */
#include "dav/carddav.h"

#include <map>

#include "dav/href.h"
#include "dav/text.h"
#include "dav/xml.h"

namespace dav {

namespace {

// A truncated sync is asked again from the token that came with it; a
// server that truncates forever stops here.
constexpr uint32_t kMaxSyncRounds = 1000;
// Redirects discovery follows, on the same server.
constexpr int kMaxRedirects = 5;

constexpr const char* kXmlType = "application/xml; charset=utf-8";
constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// An answer and the document read from it (which points into its body).
struct Answer {
  // Must live as long as the document and the multistatus, so an Answer has to outlast each node
  // or Response taken from it.
  Reply reply;
  pugi::xml_document document;
  Multistatus multistatus;
  std::string path;  // where it finally came from, after redirects
};

// Cuts blanks and line ends off both ends and keeps inner ones: "\n  ab c \n" gives "ab c", and
// text of blanks alone gives "". XML may be indented, and a token or ETag sent back with that
// padding would not match.
std::string trimmed(const std::string& s) {
  size_t start = s.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return "";
  size_t end = s.find_last_not_of(" \t\r\n");
  return s.substr(start, end - start + 1);
}

// Printable ASCII of at most `limit` bytes: what can go back in a header or
// a request body as it came.
bool printable(const std::string& s, size_t limit) {
  if (s.size() > limit) return false;
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
  return true;
}

// Like printable, but bytes from 0x80 up pass too. The limit counts bytes, not characters, so an
// accented letter may use two of it. Whether the bytes form valid UTF-8 is not checked.
bool printable_utf8(const std::string& s, size_t limit) {
  if (s.size() > limit) return false;
  // The cast matters where char is signed: a byte such as 0xC3 would otherwise be negative,
  // compare below 0x20 and be rejected.
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

// Gives "" for a missing property as well as for an empty one; code that must tell the two apart
// calls found_prop itself.
std::string prop_text(const Response& response, const char* ns, const char* local) {
  pugi::xml_node node = found_prop(response, ns, local);
  return node ? trimmed(text_of(node)) : std::string();
}

// Searches depth first below the node. The node itself is not compared, and a null node gives
// false.
bool has_descendant(pugi::xml_node node, const char* ns, const char* local) {
  if (!node) return false;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (is(c, ns, local) || has_descendant(c, ns, local)) return true;
  }
  return false;
}

// The properties are pasted in as they are, so they must be well-formed XML using just the
// prefixes declared here: D, C and CS.
std::string propfind_body(const char* props) {
  return std::string(kXmlHead) + "<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"" + kCardNs + "\" xmlns:CS=\"" +
         kServerNs + "\"><D:prop>" + props + "</D:prop></D:propfind>";
}

constexpr const char* kBookProps =
    "<D:resourcetype/><D:displayname/><D:sync-token/><CS:getctag/><D:getetag/><D:supported-report-set/>";
// The first two lead on to the address book home. The rest repeat kBookProps, because discovery
// may land on a book itself and then fills it from this same answer.
constexpr const char* kContextProps =
    "<D:current-user-principal/><C:addressbook-home-set/><D:resourcetype/><D:displayname/><D:sync-token/>"
    "<CS:getctag/><D:getetag/><D:supported-report-set/>";

// Sends a PROPFIND or REPORT and reads its multistatus. With `follow`, a
// redirect on the same server is followed (discovery only).
int32_t ask(Connection& connection, const char* method, const std::string& path, const char* depth,
            const std::string& body, uint64_t limit, bool follow, Answer& answer, DavError& error) {
  answer.path = path;
  for (int hop = 0;; ++hop) {
    Request request;
    request.method = method;
    // The request is rebuilt for each hop with the same method, depth and body; the path alone
    // moves on.
    request.path = answer.path;
    request.depth = depth;
    request.body = &body;
    request.content_type = kXmlType;
    request.limit = limit;
    if (int32_t sent = connection.send(request, answer.reply, error); sent != kDavOk) return sent;
    long status = answer.reply.status;
    // A 304 is an answer about caching, not a move to another address. It falls through to
    // judge_status, as does a 3xx without a Location or with `follow` off.
    if (follow && status >= 300 && status <= 399 && status != 304 && !answer.reply.location.empty()) {
      std::string next, why;
      if (!resolve_location(connection.origin(), answer.path, answer.reply.location, next, why)) {
        return fail(error, kDavRefused, static_cast<int>(status),
                    visible(connection.origin().name()) + " sends " + visible(answer.path) + " to " +
                        visible(answer.reply.location, 120) + ", which " + why +
                        "; the login goes to no other server: if that is the server meant, give it as the URL");
      }
      if (hop + 1 >= kMaxRedirects)
        return fail(error, kDavBadResponse, static_cast<int>(status),
                    visible(connection.origin().name()) + " redirects " + visible(path) + " more than " +
                        std::to_string(kMaxRedirects) + " times");
      answer.path = next;
      continue;
    }
    break;
  }
  // Built after the redirects, so messages name the path that really answered.
  std::string what = std::string(method) + " " + visible(answer.path);
  // On a bad status the reply stays in `answer`: sync_collection reads its status and body to
  // recognise a refused token.
  if (int32_t judged = judge_status(connection, what, answer.reply, error); judged != kDavOk) return judged;
  std::string why;
  // A good status is not enough: a body that is not XML, or is XML but no multistatus, makes the
  // answer a bad response.
  if (!parse_xml(answer.reply.body, answer.document, why) ||
      !read_multistatus(answer.document, answer.multistatus, why)) {
    return fail(error, kDavBadResponse, static_cast<int>(answer.reply.status),
                "the answer of " + visible(connection.origin().name()) + " to " + what + " " + why);
  }
  return kDavOk;
}

// `why` completes a sentence after "which", so it has to start with a verb, as in "lies outside
// the address book".
int32_t bad_href(Connection& connection, const std::string& what, const std::string& href, const std::string& why,
                 DavError& error) {
  return fail(error, kDavBadResponse, 0,
              visible(connection.origin().name()) + " named \"" + visible(href, 120) + "\" in its answer to " +
                  what + ", which " + why);
}

// Where a response of an answer about the book `path` lies: its href made
// normal (no other host, no "..") and placed against the book. kDavOk, or
// the failure for an href that is not normal or lies outside the book.
int32_t place_in_book(Connection& connection, const std::string& what, const Response& response,
                      const std::string& path, std::string& href, Member& where, DavError& error) {
  std::string why;
  if (!normal_href(response.href, connection.origin(), href, why))
    return bad_href(connection, what, response.href, why, error);
  where = member_of(href, path);
  // Lying outside fails the whole answer rather than being skipped. Other placements go back in
  // `where`: the callers treat the book itself apart and pass over what is not an item.
  if (where == Member::kOutside) return bad_href(connection, what, response.href, "lies outside the address book", error);
  return kDavOk;
}

// The caller's book: a normalised collection path.
int32_t book_path(Connection& connection, const char* book, std::string& path, DavError& error) {
  std::string why;
  // A refusal of the caller's own argument comes before anything is sent, hence the HTTP status of
  // 0.
  if (book == nullptr || book[0] == 0) return fail(error, kDavRefused, 0, "no address book is named");
  if (!normal_href(book, connection.origin(), path, why))
    return fail(error, kDavRefused, 0, "the address book \"" + visible(book) + "\" " + why);
  // create_book appends a name straight to this result, and member_of compares paths against it,
  // so it has to leave here in collection form.
  path = as_collection(path);
  return kDavOk;
}

// The caller's card: a normalised path directly in the book.
int32_t card_path(Connection& connection, const std::string& book, const char* href, std::string& path,
                  DavError& error) {
  std::string why;
  if (href == nullptr || href[0] == 0) return fail(error, kDavRefused, 0, "no card is named");
  if (!normal_href(href, connection.origin(), path, why))
    return fail(error, kDavRefused, 0, "the card \"" + visible(href) + "\" " + why);
  // Tested on the normalised path, not on what the caller wrote, so the path that is checked is
  // the very one that is sent. `book` must come from book_path.
  if (member_of(path, book) != Member::kItem)
    return fail(error, kDavRefused, 0, "the card \"" + visible(href) + "\" is not in the address book " + visible(book));
  return kDavOk;
}

// Null and empty both pass, as they mean that no version is named. Anything else is pasted into an
// If-Match line, where a line break would start another header.
int32_t etag_argument(const char* etag, DavError& error) {
  if (etag != nullptr && !printable(etag, QUORBEL_DAV_ETAG_MAX))
    return fail(error, kDavRefused, 0, "the ETag \"" + visible(etag) + "\" cannot go in a header");
  return kDavOk;
}

// A server's ETag for a card, checked.
bool read_etag(const Response& response, std::string& etag) {
  // A missing ETag reads as "" and passes; false means one that is too long or has bytes outside
  // printable ASCII. The callers here then give up the whole answer.
  etag = prop_text(response, kDavNs, "getetag");
  return printable(etag, QUORBEL_DAV_ETAG_MAX);
}

// A token, ctag or ETag that cannot be used is blanked instead of failing the book, so one odd
// property does not hide it. `path` must already be normalised and in collection form.
Book book_from(const Response& response, const std::string& path) {
  Book book;
  book.href = path;
  book.display_name = display_text(prop_text(response, kDavNs, "displayname"));
  book.sync_token = prop_text(response, kDavNs, "sync-token");
  // The same test and limit that sync_collection applies to its argument, so a token kept here is
  // not refused there.
  if (!printable_utf8(book.sync_token, QUORBEL_DAV_TOKEN_MAX)) book.sync_token.clear();
  book.ctag = prop_text(response, kServerNs, "getctag");
  if (!printable(book.ctag, QUORBEL_DAV_ETAG_MAX)) book.ctag.clear();
  book.etag = prop_text(response, kDavNs, "getetag");
  if (!printable(book.etag, QUORBEL_DAV_ETAG_MAX)) book.etag.clear();
  // Xandikos puts the report straight in supported-report, without the
  // DAV:report around it; looking at every depth takes both.
  pugi::xml_node reports = found_prop(response, kDavNs, "supported-report-set");
  // When the server lists its reports, that list decides, even if a token is present. Without the
  // list, having a sync token is taken as the sign of support.
  book.supports_sync = reports ? has_descendant(reports, kDavNs, "sync-collection") : !book.sync_token.empty();
  return book;
}

bool is_book(const Response& response) {
  pugi::xml_node type = found_prop(response, kDavNs, "resourcetype");
  return type && child(type, kCardNs, "addressbook");
}

// An addressbook type counts by itself, so a server that leaves out the plain DAV:collection
// beside it is still understood.
bool is_collection(const Response& response) {
  pugi::xml_node type = found_prop(response, kDavNs, "resourcetype");
  return type && (child(type, kDavNs, "collection") || child(type, kCardNs, "addressbook"));
}

// The first href inside a property (current-user-principal,
// addressbook-home-set), normalised; "" when there is none.
int32_t href_prop(Connection& connection, const Response& response, const char* ns, const char* local,
                  const std::string& what, std::string& path, DavError& error) {
  // Cleared first, since a missing property is a success and callers tell it by the empty path.
  path.clear();
  pugi::xml_node prop = found_prop(response, ns, local);
  pugi::xml_node href = prop ? child(prop, kDavNs, "href") : pugi::xml_node();
  // The property may be there without an href: current-user-principal can hold DAV:unauthenticated
  // instead.
  if (!href) return kDavOk;
  std::string text = text_of(href), why;
  if (!normal_href(text, connection.origin(), path, why)) return bad_href(connection, what, text, why, error);
  return kDavOk;
}

// Depth 1 brings the home and its direct children in one answer. `home` must be in collection
// form, because the hrefs are placed against it.
int32_t list_home(Connection& connection, const std::string& home, Books& books, DavError& error) {
  Answer answer;
  std::string body = propfind_body(kBookProps);
  if (int32_t asked = ask(connection, "PROPFIND", home, "1", body, connection.limits().response, false, answer, error);
      asked != kDavOk)
    return asked;
  std::string what = "PROPFIND " + visible(home);
  books.home = home;
  for (const Response& response : answer.multistatus.responses) {
    std::string path, why;
    if (!normal_href(response.href, connection.origin(), path, why))
      return bad_href(connection, what, response.href, why, error);
    // The href of every response is normalised before this, so a malformed one fails the listing
    // even for a resource that is no book. Lying outside the home, by contrast, is an error for
    // books alone.
    if (!is_book(response)) continue;
    path = as_collection(path);
    Member where = member_of(path, home);
    if (where == Member::kOutside)
      return bad_href(connection, what, response.href, "lies outside the address book home " + visible(home), error);
    // The home may be an address book in its own right, so it is taken as well as the collections
    // in it.
    if (where == Member::kSelf || where == Member::kCollection) books.books.push_back(book_from(response, path));
  }
  // A home without any book is a success with an empty list.
  return kDavOk;
}

// Splits failures for discover. A wrong login or a dead network would meet the next candidate path
// too, so the outcomes named here end the search; others, such as kDavBadResponse, let it go on.
bool hard_failure(int32_t outcome) {
  return outcome == kDavWrongCredentials || outcome == kDavTimeout || outcome == kDavNetwork ||
         outcome == kDavRefused || outcome == kDavTooLarge || outcome == kDavInternal;
}

// An empty token asks for the first sync, which lists all cards. Level 1 keeps the report to the
// direct members, and with getetag alone the answer carries no card data; multiget or get_card
// brings that.
std::string sync_body(const std::string& token) {
  return std::string(kXmlHead) + "<D:sync-collection xmlns:D=\"DAV:\"><D:sync-token>" + xml_escaped(token) +
         "</D:sync-token><D:sync-level>1</D:sync-level><D:prop><D:getetag/></D:prop></D:sync-collection>";
}

}  // namespace

// Both limits are inclusive. The line feed is not counted in a line but a carriage return is:
// "ab\r\n" is a line of 3. Empty data passes.
bool card_within(const std::string& data, uint64_t max_bytes, uint64_t max_line) {
  if (data.size() > max_bytes) return false;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    // The last line may lack its line feed. For "ab\ncd" the second search finds nothing, `end`
    // becomes 5, the line measures 2, and `start` moves to 6, which ends the loop.
    if (end == std::string::npos) end = data.size();
    if (end - start > max_line) return false;
    start = end + 1;
  }
  return true;
}

// Tries up to three paths in turn, the caller's own first. At each it looks for a book at that
// very address, then for an address book home, then for a principal whose own properties name the
// home. The first path that leads to a book or a home decides the result.
int32_t discover(Connection& connection, Books& books, DavError& error) {
  books = Books();
  std::vector<std::string> candidates;
  const std::string& start = connection.start_path();
  // The root is always the last candidate, so a start path of "/" is not added here: that leaves
  // two requests at this level, while "/dav/" makes three.
  if (start != "/") candidates.push_back(start);
  candidates.push_back("/.well-known/carddav");
  candidates.push_back("/");
  std::string body = propfind_body(kContextProps);
  DavError first{};
  bool failed = false;
  // A request that failed: true when that ends the search (its error
  // taken); else the first such failure is kept for the end.
  auto ends_search = [&](int32_t asked, const DavError& attempt) {
    if (hard_failure(asked)) {
      error = attempt;
      return true;
    }
    if (!failed) first = attempt, failed = true;
    return false;
  };
  for (const std::string& candidate : candidates) {
    Answer answer;
    // Kept apart from `error`, so a failed candidate leaves no message behind when a later one
    // succeeds.
    DavError attempt{};
    // Redirects are followed because the well-known address exists to point to the server's real
    // CardDAV path. Depth 0 asks about that one resource.
    int32_t asked =
        ask(connection, "PROPFIND", candidate, "0", body, connection.limits().response, true, answer, attempt);
    if (asked != kDavOk) {
      if (ends_search(asked, attempt)) return asked;
      continue;
    }
    std::string what = "PROPFIND " + visible(answer.path);
    // An empty multistatus is no failure to remember; the next candidate is tried.
    if (answer.multistatus.responses.empty()) continue;
    const Response& context = answer.multistatus.responses.front();
    std::string principal, home;
    // Unlike a failed request, an href that cannot be normalised ends the discovery at once.
    if (int32_t read = href_prop(connection, context, kDavNs, "current-user-principal", what, principal, error);
        read != kDavOk)
      return read;
    // Checked before the home set: a URL that names one book gives just that book, even if the
    // server also names a home with more. `books.home` stays empty in this case.
    if (is_book(context)) {
      // The URL named a book itself.
      std::string path, why;
      // The book's path is taken from the answer's href, not from the candidate, which may have
      // been redirected.
      if (!normal_href(context.href, connection.origin(), path, why))
        return bad_href(connection, what, context.href, why, error);
      books.principal = principal;
      books.books.push_back(book_from(context, as_collection(path)));
      return kDavOk;
    }
    if (int32_t read = href_prop(connection, context, kCardNs, "addressbook-home-set", what, home, error);
        read != kDavOk)
      return read;
    // The second request is needed only when the context names a principal but no home of its own.
    if (home.empty() && !principal.empty()) {
      Answer of_principal;
      std::string home_body = propfind_body("<C:addressbook-home-set/>");
      DavError asked_principal{};
      int32_t got = ask(connection, "PROPFIND", principal, "0", home_body, connection.limits().response, true,
                        of_principal, asked_principal);
      if (got != kDavOk) {
        // A soft failure at the principal is handled like one at the candidate: it is remembered
        // and the search goes on.
        if (ends_search(got, asked_principal)) return got;
        continue;
      }
      if (!of_principal.multistatus.responses.empty()) {
        std::string principal_what = "PROPFIND " + visible(principal);
        if (int32_t read = href_prop(connection, of_principal.multistatus.responses.front(), kCardNs,
                                     "addressbook-home-set", principal_what, home, error);
            read != kDavOk)
          return read;
      }
    }
    if (home.empty()) continue;
    books.principal = principal;
    // From here there is no way back to the remaining candidates: a failure to list this home is
    // the result of discover.
    return list_home(connection, as_collection(home), books, error);
  }
  if (failed) {
    // The earliest candidates are the most specific, so the first failure says more about the
    // address given than one from a fallback path.
    error = first;
    return first.outcome;
  }
  // Reached when each candidate answered without a failed request, yet none led to a book or a
  // home.
  return fail(error, kDavGone, 0,
              "found no CardDAV address book at " + visible(connection.origin().prefix() + start) +
                  ": it names neither a principal with an addressbook-home-set nor a book");
}

// Makes the collection and marks it as an address book in one extended MKCOL. On success `made`
// holds the home and one book with the href and display name that were sent; nothing is read back,
// so its token, ctag and ETag are not filled.
int32_t create_book(Connection& connection, const char* home, const char* name, const char* display_name,
                    Books& made, DavError& error) {
  made = Books();
  std::string home_path;
  if (int32_t checked = book_path(connection, home, home_path, error); checked != kDavOk) return checked;
  // The name goes into the path without escaping, so nothing that collection_name turns down may
  // get past here.
  if (name == nullptr || !collection_name(name))
    return fail(error, kDavRefused, 0,
                "the address book's name \"" + visible(name != nullptr ? name : "") +
                    "\" is not letters, digits, '.', '-' and '_'");
  // Null gives an empty name, and the displayname element is then left out of the body rather than
  // sent empty.
  std::string display = display_name != nullptr ? display_text(display_name, 1024) : std::string();
  // Relies on the home ending in a slash: "/dav/ann/" and "work" give "/dav/ann/work/".
  std::string path = home_path + name + "/";
  std::string body = std::string(kXmlHead) + "<D:mkcol xmlns:D=\"DAV:\" xmlns:C=\"" + kCardNs +
                     "\"><D:set><D:prop><D:resourcetype><D:collection/><C:addressbook/></D:resourcetype>" +
                     (display.empty() ? "" : "<D:displayname>" + xml_escaped(display) + "</D:displayname>") +
                     "</D:prop></D:set></D:mkcol>";
  Request request;
  request.method = "MKCOL";
  request.path = path;
  request.body = &body;
  request.content_type = kXmlType;
  Reply reply;
  if (int32_t sent = connection.send(request, reply, error); sent != kDavOk) return sent;
  // Has to come before judge_status: WebDAV answers an MKCOL on an existing resource with 405,
  // which here means that the name is taken.
  if (reply.status == 405)
    return fail(error, kDavExists, 405,
                "there is already something called " + visible(name) + " in " + visible(home_path) + " on " +
                    visible(connection.origin().name()) + " (HTTP 405)");
  if (int32_t judged = judge_status(connection, "MKCOL " + visible(path), reply, error); judged != kDavOk)
    return judged;
  made.home = home_path;
  Book book;
  book.href = path;
  book.display_name = display;
  made.books.push_back(book);
  return kDavOk;
}

// Collects the changes since `token`, asking again for as long as the server cuts its answer
// short. A null or empty token asks for everything. A failure may leave items from earlier rounds
// in `changes`, without a new token, so they are usable only after kDavOk.
int32_t sync_collection(Connection& connection, const char* book, const char* token, Items& changes,
                        DavError& error) {
  changes = Items();
  std::string path;
  if (int32_t checked = book_path(connection, book, path, error); checked != kDavOk) return checked;
  std::string current = token != nullptr ? token : "";
  if (!printable_utf8(current, QUORBEL_DAV_TOKEN_MAX))
    return fail(error, kDavRefused, 0, "the sync token is longer than " + std::to_string(QUORBEL_DAV_TOKEN_MAX) +
                                           " bytes or has a control character");
  std::map<std::string, size_t> seen;  // by decoded href: a later round's word on a card is the last
  for (uint32_t round = 1;; ++round) {
    // Rounds count from 1, so the thousandth request is still sent and the next one is refused
    // here.
    if (round > kMaxSyncRounds)
      return fail(error, kDavBadResponse, 0,
                  visible(connection.origin().name()) + " still truncates the sync of " + visible(path) + " after " +
                      std::to_string(kMaxSyncRounds) + " requests");
    Answer answer;
    std::string body = sync_body(current);
    DavError asked_error{};
    // The report is sent with depth 0; how far it reaches is set by the sync-level in the body.
    int32_t asked =
        ask(connection, "REPORT", path, "0", body, connection.limits().response, false, answer, asked_error);
    // Set before the outcome is looked at, so a failed sync also tells how many rounds it took.
    changes.requests = round;
    if (asked != kDavOk) {
      long status = answer.reply.status;
      pugi::xml_document document;
      std::string why;
      std::string error_body = answer.reply.body.substr(0, 65536);
      // The status alone does not settle it: a 403 can just as well be a missing permission. Only
      // a body that names valid-sync-token turns it into a refused token.
      bool precondition = (status == 403 || status == 409 || status == 400) && !error_body.empty() &&
                          parse_xml(error_body, document, why) &&
                          error_names(document, kDavNs, "valid-sync-token");
      // Xandikos (0.2) knows no valid-sync-token precondition: a token it
      // cannot find ends in a 500. A full listing is right whatever the
      // cause, so the caller is told to make one.
      bool failed_on_token = round == 1 && !current.empty() && status == 500;
      // The 500 counts against the token only in the first round and only if the caller gave one;
      // in a later round, or without a token, it is passed on as an ordinary failure.
      if (precondition || failed_on_token) {
        return fail(error, kDavTokenRefused, static_cast<int>(status),
                    visible(connection.origin().name()) + (precondition ? " no longer knows" : " failed on") +
                        " the sync token of " + visible(path) + " (HTTP " + std::to_string(status) +
                        "); the book is to be listed in full");
      }
      error = asked_error;
      return asked;
    }
    std::string what = "REPORT sync-collection " + visible(path);
    bool truncated = false;
    for (const Response& response : answer.multistatus.responses) {
      std::string href;
      Member where;
      if (int32_t placed = place_in_book(connection, what, response, path, href, where, error); placed != kDavOk)
        return placed;
      if (where == Member::kSelf) {
        // The collection itself: a 507 says the answer was cut short (some
        // servers also list the collection among the changes).
        if (response.status == 507) truncated = true;
        continue;
      }
      if (where != Member::kItem) continue;
      Item item;
      item.href = href;
      // A 404 inside the report marks a card deleted from the book. It needs no ETag, so none is
      // read.
      if (response.status == 404) {
        item.outcome = kDavGone;
      } else if (!read_etag(response, item.etag)) {
        return bad_href(connection, what, response.href, "comes with an ETag that cannot be used", error);
      }
      std::string key = decoded(href);
      auto known = seen.find(key);
      if (known != seen.end()) {
        // Replaced in its slot, so the indexes in `seen` stay right. A card changed in round 1 and
        // gone in round 2 ends up as one item, marked gone.
        changes.items[known->second] = std::move(item);
      } else {
        // The size before the push is the index the new item will have; the two lines cannot be
        // swapped.
        seen.emplace(key, changes.items.size());
        changes.items.push_back(std::move(item));
      }
    }
    // Without a new token neither the next round nor a later sync would have a place to start
    // from.
    if (!answer.multistatus.has_sync_token)
      return fail(error, kDavBadResponse, 0,
                  visible(connection.origin().name()) + " gave no sync token in its answer to " + what);
    std::string next = trimmed(answer.multistatus.sync_token);
    if (!printable_utf8(next, QUORBEL_DAV_TOKEN_MAX))
      return fail(error, kDavBadResponse, 0,
                  visible(connection.origin().name()) + " gave a sync token that cannot be used in " + what);
    // Asking again with the same token would bring the same cut answer. In a complete answer an
    // unchanged token is fine: it can mean that nothing has changed.
    if (truncated && next == current)
      return fail(error, kDavBadResponse, 0,
                  visible(connection.origin().name()) + " truncates the sync of " + visible(path) +
                      " and gives the same token again");
    current = next;
    if (!truncated) break;
  }
  // Handed over only after the last, complete round, so a token never stands for changes the
  // caller has not been given.
  changes.sync_token = current;
  return kDavOk;
}

// Lists the whole book with one depth 1 PROPFIND. The book's own entry brings its sync token, so
// the caller can go on with sync_collection from here.
int32_t list_collection(Connection& connection, const char* book, Items& cards, DavError& error) {
  cards = Items();
  std::string path;
  if (int32_t checked = book_path(connection, book, path, error); checked != kDavOk) return checked;
  Answer answer;
  std::string body = propfind_body("<D:resourcetype/><D:getetag/><D:sync-token/>");
  if (int32_t asked = ask(connection, "PROPFIND", path, "1", body, connection.limits().response, false, answer, error);
      asked != kDavOk)
    return asked;
  cards.requests = 1;
  std::string what = "PROPFIND " + visible(path);
  for (const Response& response : answer.multistatus.responses) {
    std::string href;
    Member where;
    if (int32_t placed = place_in_book(connection, what, response, path, href, where, error); placed != kDavOk)
      return placed;
    if (where == Member::kSelf) {
      std::string token = prop_text(response, kDavNs, "sync-token");
      // A token that is missing or cannot be used leaves the listing valid, just with nothing to
      // sync from.
      if (printable_utf8(token, QUORBEL_DAV_TOKEN_MAX)) cards.sync_token = token;
      continue;
    }
    // member_of sees only the path, so the resource type is checked as well, to leave out a
    // collection whose path looks like a card's.
    if (where != Member::kItem || is_collection(response)) continue;
    Item item;
    item.href = href;
    if (!read_etag(response, item.etag))
      return bad_href(connection, what, response.href, "comes with an ETag that cannot be used", error);
    cards.items.push_back(std::move(item));
  }
  return kDavOk;
}

// Fetches several cards in one REPORT. The items keep the order of `hrefs`, so item i answers
// hrefs[i] whatever order the server uses. Each item has its own outcome, to be read even when the
// call returns kDavOk.
int32_t multiget(Connection& connection, const char* book, const char* const* hrefs, size_t count, Items& cards,
                 DavError& error) {
  cards = Items();
  std::string path;
  if (int32_t checked = book_path(connection, book, path, error); checked != kDavOk) return checked;
  if (count > QUORBEL_DAV_MULTIGET_MAX)
    return fail(error, kDavRefused, 0,
                "a multiget takes at most " + std::to_string(QUORBEL_DAV_MULTIGET_MAX) + " cards, not " +
                    std::to_string(count));
  if (count > 0 && hrefs == nullptr) return fail(error, kDavRefused, 0, "no cards are named");
  std::map<std::string, size_t> wanted;
  std::string body = std::string(kXmlHead) + "<C:addressbook-multiget xmlns:D=\"DAV:\" xmlns:C=\"" + kCardNs +
                     "\"><D:prop><D:getetag/><C:address-data/></D:prop>";
  for (size_t i = 0; i < count; ++i) {
    Item item;
    if (int32_t checked = card_path(connection, path, hrefs[i], item.href, error); checked != kDavOk) return checked;
    item.outcome = kDavGone;  // until the answer has it
    // Compared decoded, so two spellings of one card are caught too. The map holds one index per
    // card, and a second item for it would stay marked gone.
    if (!wanted.emplace(decoded(item.href), i).second)
      return fail(error, kDavRefused, 0, "the multiget names " + visible(item.href) + " twice");
    body += "<D:href>" + xml_escaped(item.href) + "</D:href>";
    cards.items.push_back(std::move(item));
  }
  body += "</C:addressbook-multiget>";
  // An empty request succeeds without going to the server, but only after the book's path has been
  // checked.
  if (count == 0) return kDavOk;
  Answer answer;
  if (int32_t asked = ask(connection, "REPORT", path, "0", body, connection.limits().multiget, false, answer, error);
      asked != kDavOk)
    return asked;
  cards.requests = 1;
  std::string what = "REPORT addressbook-multiget " + visible(path);
  const Limits& limits = connection.limits();
  for (const Response& response : answer.multistatus.responses) {
    std::string href, why;
    if (!normal_href(response.href, connection.origin(), href, why))
      return bad_href(connection, what, response.href, why, error);
    // Stricter than the listings: only cards were asked for, so an answer about the book itself or
    // a collection in it is an error.
    if (member_of(href, path) != Member::kItem)
      return bad_href(connection, what, response.href, "is not a card of the address book", error);
    auto asked_for = wanted.find(decoded(href));
    // A card of this book that was not asked for is passed over.
    if (asked_for == wanted.end()) continue;
    Item& item = cards.items[asked_for->second];
    pugi::xml_node data = found_prop(response, kCardNs, "address-data");
    // A response without address-data has no card to give, so it counts as gone even if its status
    // is not 404.
    if (response.status == 404 || !data) {
      item.outcome = kDavGone;
      continue;
    }
    if (!read_etag(response, item.etag))
      return bad_href(connection, what, response.href, "comes with an ETag that cannot be used", error);
    item.data = text_of(data);
    // An oversized card is marked by itself and its data dropped, so one such card does not cost
    // the caller the rest of the batch. Its ETag stays.
    if (!card_within(item.data, limits.card, limits.card_line)) {
      item.data.clear();
      item.outcome = kDavTooLarge;
    } else {
      item.outcome = kDavOk;
    }
  }
  return kDavOk;
}

// Fetches one card with a plain GET, so the ETag comes from the reply and not from XML. On success
// `card` holds exactly one item.
int32_t get_card(Connection& connection, const char* book, const char* href, Items& card, DavError& error) {
  card = Items();
  std::string path;
  if (int32_t checked = book_path(connection, book, path, error); checked != kDavOk) return checked;
  Item item;
  if (int32_t checked = card_path(connection, path, href, item.href, error); checked != kDavOk) return checked;
  Request request;
  request.method = "GET";
  request.path = item.href;
  request.headers.push_back("Accept: text/vcard");
  request.limit = connection.limits().card;
  Reply reply;
  if (int32_t sent = connection.send(request, reply, error); sent != kDavOk) return sent;
  card.requests = 1;
  if (int32_t judged = judge_status(connection, "GET " + visible(item.href), reply, error); judged != kDavOk)
    return judged;
  // The total size already went to send as the request's limit, so the message speaks of the line
  // length alone.
  if (!card_within(reply.body, connection.limits().card, connection.limits().card_line))
    return fail(error, kDavTooLarge, static_cast<int>(reply.status),
                "the card " + visible(item.href) + " has a line longer than " +
                    size_text(connection.limits().card_line));
  item.etag = reply.etag;
  item.data = std::move(reply.body);
  card.items.push_back(std::move(item));
  return kDavOk;
}

// Writes a card without overwriting anyone else's work. With no ETag it only creates, and with one
// it only replaces that version; the server checks the condition, so nothing can slip in between a
// look and the write.
int32_t put_card(Connection& connection, const char* book, const char* href, const char* data, size_t length,
                 const char* if_match, DavWritten& written, DavError& error) {
  written = DavWritten{};
  std::string path, card;
  if (int32_t checked = book_path(connection, book, path, error); checked != kDavOk) return checked;
  if (int32_t checked = card_path(connection, path, href, card, error); checked != kDavOk) return checked;
  if (int32_t checked = etag_argument(if_match, error); checked != kDavOk) return checked;
  // Null data with a length of 0 is let through and sends an empty body.
  if (data == nullptr && length > 0) return fail(error, kDavRefused, 0, "the card has no bytes");
  std::string body(data != nullptr ? data : "", length);
  Request request;
  request.method = "PUT";
  request.path = card;
  request.body = &body;
  request.content_type = "text/vcard; charset=utf-8";
  bool create = if_match == nullptr || if_match[0] == 0;
  // "If-None-Match: *" makes the server refuse when anything exists at the path; If-Match makes it
  // refuse when the card no longer has this ETag.
  request.headers.push_back(create ? std::string("If-None-Match: *") : std::string("If-Match: ") + if_match);
  Reply reply;
  if (int32_t sent = connection.send(request, reply, error); sent != kDavOk) return sent;
  // Recorded before the status is judged, so the caller also sees it when the write is turned
  // down.
  written.http_status = static_cast<int32_t>(reply.status);
  // Handled ahead of judge_status because the meaning of a 412 depends on the condition sent: the
  // card already exists, or it has changed.
  if (reply.status == 412)
    return fail(error, kDavChanged, 412,
                "PUT " + visible(card) + ": " +
                    (create ? "the card is already on " : "the card changed meanwhile on ") +
                    visible(connection.origin().name()) + " (HTTP 412)");
  if (int32_t judged = judge_status(connection, "PUT " + visible(card), reply, error); judged != kDavOk)
    return judged;
  // A server may store a card without naming its ETag. `has_etag` then stays 0, and the caller has
  // to read the card again to learn the tag for its next If-Match.
  if (reply.has_etag) {
    written.has_etag = 1;
    copy_message(written.etag, sizeof written.etag, reply.etag);
  }
  return kDavOk;
}

// Deletes one card. With an ETag only that version goes; with null or "" no condition is sent and
// whatever version is there is deleted.
int32_t delete_card(Connection& connection, const char* book, const char* href, const char* if_match,
                    DavError& error) {
  std::string path, card;
  if (int32_t checked = book_path(connection, book, path, error); checked != kDavOk) return checked;
  if (int32_t checked = card_path(connection, path, href, card, error); checked != kDavOk) return checked;
  if (int32_t checked = etag_argument(if_match, error); checked != kDavOk) return checked;
  Request request;
  request.method = "DELETE";
  request.path = card;
  if (if_match != nullptr && if_match[0] != 0) request.headers.push_back(std::string("If-Match: ") + if_match);
  Reply reply;
  if (int32_t sent = connection.send(request, reply, error); sent != kDavOk) return sent;
  // No status is singled out here: a failed If-Match or a card already gone gets whatever outcome
  // judge_status gives it.
  return judge_status(connection, "DELETE " + visible(card), reply, error);
}

}  // namespace dav
