#include "dav/href.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <cstring>
#include <memory>

#include "dav/dav_api.h"
#include "dav/text.h"

namespace dav {

namespace {

struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using Url = std::unique_ptr<CURLU, UrlFree>;

bool part(CURLU* url, CURLUPart which, unsigned flags, std::string& out) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, flags) != CURLUE_OK) return false;
  out = text;
  curl_free(text);
  return true;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// What a path segment may hold as it is (RFC 3986 pchar), '/' aside.
bool path_char(unsigned char c) {
  return unreserved(c) || std::strchr("!$&'()*+,;=:@", c) != nullptr;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Servers write the same path in more than one way ('@' as %40, %7e for
// '~', %2f in lower case); decoding what has one meaning either way gives
// one spelling for one resource. A %XX whose character would change the
// path's meaning ('/', '?', '%') stays encoded.
bool normal_path(std::string_view raw, std::string& out, std::string& why) {
  static const char kHex[] = "0123456789ABCDEF";
  out.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c < 0x20 || c == 0x7F) {
      why = "has a control character";
      return false;
    }
    if (c == '%') {
      int high = i + 2 < raw.size() ? hex_value(raw[i + 1]) : -1;
      int low = i + 2 < raw.size() ? hex_value(raw[i + 2]) : -1;
      if (high < 0 || low < 0) {
        why = "has a broken %-escape";
        return false;
      }
      unsigned char decoded = static_cast<unsigned char>(high * 16 + low);
      if (decoded < 0x20 || decoded == 0x7F) {
        why = "has a control character";
        return false;
      }
      if (unreserved(decoded) || decoded == ':' || decoded == '@') {
        out += static_cast<char>(decoded);
      } else {
        out += '%';
        out += kHex[decoded >> 4];
        out += kHex[decoded & 15];
      }
      i += 2;
    } else if (c == '?' || c == '#') {
      why = "has a query or a fragment";
      return false;
    } else if (c == '/' || path_char(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (out.empty() || out[0] != '/') {
    why = "is not a path from the server's root";
    return false;
  }
  size_t start = 1;
  while (start <= out.size()) {
    size_t end = out.find('/', start);
    if (end == std::string::npos) end = out.size();
    std::string_view segment(out.data() + start, end - start);
    if (segment == "." || segment == "..") {
      why = "has a '.' or '..' segment";
      return false;
    }
    start = end + 1;
  }
  return true;
}

// A URL's scheme, host, port and path, the path as written.
bool split_url(std::string_view text, Origin& origin, std::string& path, std::string* user, std::string* rest) {
  Url url(curl_url());
  if (!url) return false;
  std::string copy(text);
  // As it is: the dots are to be seen (and refused), not resolved away.
  if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK) return false;
  if (!part(url.get(), CURLUPART_SCHEME, 0, origin.scheme) || !part(url.get(), CURLUPART_HOST, 0, origin.host) ||
      !part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT, origin.port) ||
      !part(url.get(), CURLUPART_PATH, 0, path))
    return false;
  origin.scheme = lower(origin.scheme);
  origin.host = lower(origin.host);
  origin.loopback = loopback_host(origin.host);
  std::string ignored;
  if (user != nullptr) {
    user->clear();
    if (part(url.get(), CURLUPART_USER, 0, ignored) || part(url.get(), CURLUPART_PASSWORD, 0, ignored))
      *user = "a user name or password";
  }
  if (rest != nullptr) {
    rest->clear();
    if (part(url.get(), CURLUPART_QUERY, 0, ignored)) *rest = "a query";
    if (part(url.get(), CURLUPART_FRAGMENT, 0, ignored)) *rest = "a fragment";
    if (part(url.get(), CURLUPART_ZONEID, 0, ignored)) *rest = "a zone";
  }
  return true;
}

bool starts_with_scheme(std::string_view s) {
  size_t colon = s.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    char c = s[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return false;
  }
  return true;
}

}  // namespace

std::string Origin::prefix() const { return scheme + "://" + host + ":" + port; }

std::string Origin::name() const { return host + ":" + port; }

bool loopback_host(std::string_view host) {
  std::string h = lower(std::string(host));
  if (h == "localhost" || h == "localhost.") return true;
  in_addr v4;
  if (inet_pton(AF_INET, h.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  if (h.size() > 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  in6_addr v6;
  if (inet_pton(AF_INET6, h.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

bool parse_url(std::string_view url, Origin& origin, std::string& path, std::string& why) {
  for (char c : url) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      why = "the server's URL has a control character";
      return false;
    }
  }
  std::string raw_path, user, rest;
  if (url.size() > QUORBEL_DAV_HREF_MAX || !split_url(url, origin, raw_path, &user, &rest)) {
    why = "\"" + visible(url) + "\" is not a URL (https://host/path)";
    return false;
  }
  if (origin.scheme != "https" && origin.scheme != "http") {
    why = "\"" + visible(url) + "\" is not an https:// URL";
    return false;
  }
  if (origin.scheme == "http" && !origin.loopback) {
    why = "refusing plain http:// to " + visible(origin.host) +
          ": the password and the cards would cross the network unencrypted; use https:// (plain http:// is "
          "only for a server on this machine: 127.0.0.1, ::1, localhost)";
    return false;
  }
  if (!user.empty()) {
    why = "the server's URL holds " + user + "; give the user name in the settings and the password by "
          "password_command, ~/.netrc or the prompt";
    return false;
  }
  if (!rest.empty()) {
    why = "the server's URL has " + rest + "; give the server or the address book's path only";
    return false;
  }
  std::string reason;
  if (!normal_path(raw_path.empty() ? "/" : raw_path, path, reason)) {
    why = "the server's URL " + reason;
    return false;
  }
  return true;
}

bool normal_href(std::string_view href, const Origin& origin, std::string& path, std::string& why) {
  while (!href.empty() && (href.front() == ' ' || href.front() == '\t' || href.front() == '\r' ||
                           href.front() == '\n'))
    href.remove_prefix(1);
  while (!href.empty() &&
         (href.back() == ' ' || href.back() == '\t' || href.back() == '\r' || href.back() == '\n'))
    href.remove_suffix(1);
  if (href.size() > QUORBEL_DAV_HREF_MAX) {
    why = "is longer than " + std::to_string(QUORBEL_DAV_HREF_MAX) + " bytes";
    return false;
  }
  for (char c : href) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      why = "has a control character";
      return false;
    }
  }
  std::string raw;
  if (!href.empty() && href[0] == '/' && (href.size() < 2 || href[1] != '/')) {
    raw = std::string(href);
  } else if (starts_with_scheme(href)) {
    Origin other;
    std::string rest;
    if (!split_url(href, other, raw, nullptr, &rest)) {
      why = "is not a URL";
      return false;
    }
    if (other.scheme != origin.scheme || other.host != origin.host || other.port != origin.port) {
      why = "is on another server (" + visible(other.scheme + "://" + other.name()) + ")";
      return false;
    }
    if (!rest.empty()) {
      why = "has " + rest;
      return false;
    }
  } else {
    why = "is neither a path nor a URL";
    return false;
  }
  return normal_path(raw, path, why);
}

bool resolve_location(const Origin& origin, const std::string& from_path, std::string_view location,
                      std::string& path, std::string& why) {
  if (location.size() > QUORBEL_DAV_HREF_MAX) {
    why = "is longer than " + std::to_string(QUORBEL_DAV_HREF_MAX) + " bytes";
    return false;
  }
  for (char c : location) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      why = "has a control character";
      return false;
    }
  }
  Url url(curl_url());
  if (!url) return false;
  std::string base = origin.prefix() + from_path;
  std::string target(location);
  std::string full;
  // Set over the URL it came from, a relative Location resolves against it.
  if (curl_url_set(url.get(), CURLUPART_URL, base.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, target.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK ||
      !part(url.get(), CURLUPART_URL, 0, full)) {
    why = "is not a URL";
    return false;
  }
  return normal_href(full, origin, path, why);
}

std::string decoded(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    int high = path[i] == '%' && i + 2 < path.size() ? hex_value(path[i + 1]) : -1;
    int low = high >= 0 ? hex_value(path[i + 2]) : -1;
    if (high >= 0 && low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += path[i];
    }
  }
  return out;
}

std::string as_collection(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

Member member_of(std::string_view path, std::string_view collection) {
  std::string_view bare = collection.substr(0, collection.size() - (collection.empty() ? 0 : 1));
  if (path == collection || path == bare) return Member::kSelf;
  if (path.size() <= collection.size() || path.compare(0, collection.size(), collection) != 0)
    return Member::kOutside;
  std::string_view rest = path.substr(collection.size());
  size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return Member::kItem;
  if (slash == rest.size() - 1) return Member::kCollection;
  return Member::kDeeper;
}

bool collection_name(std::string_view name) {
  if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace dav
