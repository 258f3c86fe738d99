// Where requests may go: the session's server (scheme, host and port), and
// the paths on it the server names in its answers, checked and normalised.
#ifndef QUORBEL_DAV_HREF_H
#define QUORBEL_DAV_HREF_H

#include <string>
#include <string_view>

namespace dav {

struct Origin {
  std::string scheme;  // "http" or "https"
  std::string host;    // in lower case; an IPv6 address in brackets
  std::string port;    // always given: "443" when the URL named none
  bool loopback = false;

  // "https://host:port", what a path is put after to make a request's URL.
  std::string prefix() const;
  // "host:port", for messages.
  std::string name() const;
};

// Reads the session's URL. False, with why, unless it is https://, or
// http:// to a loopback address, and holds no user name, password, query
// or fragment. `path` is its path, normalised, "/" when it has none.
bool parse_url(std::string_view url, Origin& origin, std::string& path, std::string& why);

// 127.0.0.0/8, ::1 (also as ::ffff:127.x.y.z), or the name localhost,
// which libcurl answers itself without asking the resolver.
bool loopback_host(std::string_view host);

// An href of the server's (or the caller's) as a normalised path on
// `origin`: a path, or a full URL on the same scheme, host and port. False,
// with why, for another server, a relative reference, a query or fragment,
// a `.` or `..` segment, a control byte (also as %XX), a broken %XX, or
// more than QUORBEL_DAV_HREF_MAX bytes. Leading and trailing blanks (an
// indented XML element) are not part of it.
bool normal_href(std::string_view href, const Origin& origin, std::string& path, std::string& why);

// `path` ending in '/', as a collection's href is compared.
std::string as_collection(std::string path);

enum class Member {
  kOutside,     // not in the collection
  kSelf,        // the collection itself
  kItem,        // a resource directly in it
  kCollection,  // a collection directly in it
  kDeeper,      // further down
};
// Where normalised `path` lies from the normalised `collection` (ending in '/').
Member member_of(std::string_view path, std::string_view collection);

// Where a redirect's Location (relative or full) leads from `from_path` on
// `origin`: its normalised path, or false, with why, when it leads to
// another server or breaks the rules of normal_href.
bool resolve_location(const Origin& origin, const std::string& from_path, std::string_view location,
                      std::string& path, std::string& why);

// `path` with every %XX decoded: two spellings of one href compare equal.
std::string decoded(std::string_view path);

// A name for a new collection: letters, digits, '.', '-', '_', not "." or
// "..", at most 200 bytes.
bool collection_name(std::string_view name);

}  // namespace dav

#endif  // QUORBEL_DAV_HREF_H
