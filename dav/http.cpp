#include "dav/http.h"

#include <curl/curl.h>
#include <string.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "dav/text.h"
#include "dav/xml.h"

namespace dav {

namespace {

constexpr size_t kMaxHeaderBytes = 64 << 10;

using Clock = std::chrono::steady_clock;

struct Transfer {
  Reply* reply;
  uint64_t limit;
  std::chrono::milliseconds stall;
  bool too_large = false;
  size_t header_bytes = 0;
  bool headers_too_large = false;
  Clock::time_point last_byte = Clock::now();
  curl_off_t sent = 0;
  bool stalled = false;
};

bool header_is(const char* line, size_t length, const char* name) {
  size_t n = std::strlen(name);
  return length > n && strncasecmp(line, name, n) == 0 && line[n] == ':';
}

std::string header_value(const char* line, size_t length, size_t name_length) {
  size_t start = name_length + 1;
  while (start < length && (line[start] == ' ' || line[start] == '\t')) ++start;
  size_t end = length;
  while (end > start && (line[end - 1] == '\r' || line[end - 1] == '\n' || line[end - 1] == ' ' ||
                         line[end - 1] == '\t'))
    --end;
  return std::string(line + start, end - start);
}

size_t on_header(char* data, size_t size, size_t count, void* closure) noexcept try {
  Transfer& t = *static_cast<Transfer*>(closure);
  size_t length = size * count;
  t.last_byte = Clock::now();
  t.header_bytes += length;
  if (t.header_bytes > kMaxHeaderBytes) {
    t.headers_too_large = true;
    return 0;
  }
  // Each answer of the exchange (a 401 before the login, a 100) starts
  // afresh: only the last one's headers and body count.
  if (length >= 5 && std::strncmp(data, "HTTP/", 5) == 0) {
    Reply& r = *t.reply;
    r.etag.clear();
    r.has_etag = false;
    r.location.clear();
    r.content_type.clear();
    r.body.clear();
  } else if (header_is(data, length, "ETag")) {
    t.reply->etag = header_value(data, length, 4);
    t.reply->has_etag = true;
  } else if (header_is(data, length, "Location")) {
    t.reply->location = header_value(data, length, 8);
  } else if (header_is(data, length, "Content-Type")) {
    t.reply->content_type = header_value(data, length, 12);
  }
  return length;
} catch (...) {
  return 0;  // out of memory: the transfer fails
}

size_t on_body(char* data, size_t size, size_t count, void* closure) noexcept try {
  Transfer& t = *static_cast<Transfer*>(closure);
  size_t length = size * count;
  t.last_byte = Clock::now();
  if (t.reply->body.size() + length > t.limit) {
    t.too_large = true;
    return 0;
  }
  t.reply->body.append(data, length);
  return length;
} catch (...) {
  return 0;
}

// libcurl's low-speed limit averages over several seconds, so bytes sent
// at the start hide a server that then says nothing; this counts from the
// last byte either way.
int on_progress(void* closure, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) noexcept {
  Transfer& t = *static_cast<Transfer*>(closure);
  Clock::time_point now = Clock::now();
  if (uploaded != t.sent) {
    t.sent = uploaded;
    t.last_byte = now;
  } else if (now - t.last_byte > t.stall) {
    t.stalled = true;
    return 1;
  }
  return 0;
}

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  bool add(const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (next == nullptr) return false;
    list = next;
    return true;
  }
};

std::string seconds(uint32_t ms) {
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

bool sane_header_text(const std::string& value) {
  for (char c : value)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

int32_t fail(DavError& error, int32_t outcome, int http_status, const std::string& message) {
  error.outcome = outcome;
  error.http_status = http_status;
  copy_message(error.message, sizeof error.message, message);
  return outcome;
}

void Secret::assign(const char* data, size_t length) {
  clear();
  bytes_.assign(data, data + length);
  bytes_.push_back(0);
}

void Secret::clear() {
  if (!bytes_.empty()) explicit_bzero(bytes_.data(), bytes_.size());
  bytes_.clear();
  bytes_.shrink_to_fit();
}

Connection::~Connection() {
  if (curl_ != nullptr) {
    // libcurl keeps its own copy of the password; overwrite it with an
    // empty one before the handle goes.
    curl_easy_setopt(curl_, CURLOPT_PASSWORD, "");
    curl_easy_cleanup(curl_);
  }
}

int32_t Connection::open(const DavOptions& options, DavError& error) {
  if (options.url == nullptr) return fail(error, kDavRefused, 0, "no server URL is set");
  std::string why;
  if (!parse_url(options.url, origin_, start_path_, why)) return fail(error, kDavRefused, 0, why);
  if (options.user != nullptr && options.user[0] != 0) {
    user_ = options.user;
    for (char c : user_) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ':')
        return fail(error, kDavRefused, 0, "the user name has a control character or a ':', which no login can carry");
    }
  }
  if (options.password_length > 0) {
    if (options.password == nullptr) return fail(error, kDavRefused, 0, "the password is missing");
    if (std::memchr(options.password, 0, options.password_length) != nullptr)
      return fail(error, kDavRefused, 0, "the password has a NUL byte, which no login can carry");
    password_.assign(options.password, options.password_length);
  }
  if (options.ca_file != nullptr && options.ca_file[0] != 0) ca_file_ = options.ca_file;
  if (options.connect_timeout_ms != 0) limits_.connect_ms = options.connect_timeout_ms;
  if (options.stall_timeout_ms != 0) limits_.stall_ms = options.stall_timeout_ms;
  if (options.request_timeout_ms != 0) limits_.request_ms = options.request_timeout_ms;
  if (options.max_response_bytes != 0) limits_.response = options.max_response_bytes;
  if (options.max_multiget_bytes != 0) limits_.multiget = options.max_multiget_bytes;
  if (options.max_card_bytes != 0) limits_.card = options.max_card_bytes;
  if (options.max_card_line != 0) limits_.card_line = options.max_card_line;
  agent_ = "Quorbel/" QUORBEL_VERSION;

  curl_ = curl_easy_init();
  if (curl_ == nullptr) return fail(error, kDavInternal, 0, "libcurl could not make a handle");
  return kDavOk;
}

int32_t Connection::send(const Request& request, Reply& reply, DavError& error) {
  reply = Reply();
  Transfer transfer{&reply, request.limit != 0 ? request.limit : limits_.response,
                    std::chrono::milliseconds(limits_.stall_ms)};
  char curl_error[CURL_ERROR_SIZE] = "";
  std::string url = origin_.prefix() + request.path;

  HeaderList headers;
  bool listed = headers.add("Expect:");  // no 100-continue round trip before a body
  if (request.depth != nullptr) listed = listed && headers.add(std::string("Depth: ") + request.depth);
  if (request.content_type != nullptr)
    listed = listed && headers.add(std::string("Content-Type: ") + request.content_type);
  for (const std::string& line : request.headers) listed = listed && headers.add(line);
  if (!listed) return fail(error, kDavInternal, 0, "out of memory");

  CURL* c = curl_;
  // Every option of a request is set anew, so nothing of the last one
  // lingers; the connection and the learnt login scheme stay.
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_UNRESTRICTED_AUTH, 0L);
  curl_easy_setopt(c, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
  curl_easy_setopt(c, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, curl_error);
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent_.c_str());
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (!ca_file_.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca_file_.c_str());
  // A server on this machine is never reached through a proxy.
  if (origin_.loopback) curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connect_ms));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.request_ms));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>((limits_.stall_ms + 999) / 1000));
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.limit));
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, nullptr);  // no compression: what is counted is what is read
  if (!user_.empty()) {
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    curl_easy_setopt(c, CURLOPT_USERNAME, user_.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password_.c_str());
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_NONE));
  }
  if (request.body != nullptr) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, std::strcmp(request.method, "GET") == 0 ? nullptr : request.method);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);

  CURLcode code = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_off_t connected = 0;
  curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected);
  curl_off_t total = 0;
  curl_easy_getinfo(c, CURLINFO_TOTAL_TIME_T, &total);
  // Nothing of this request may stay in the handle once it is gone.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, nullptr);

  std::string what = std::string(request.method) + " " + visible(request.path);
  std::string host = visible(origin_.name());
  std::string detail = visible(curl_error[0] != 0 ? curl_error : curl_easy_strerror(code));
  switch (code) {
    case CURLE_OK:
      break;
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
      if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED)
        return fail(error, kDavTooLarge, static_cast<int>(reply.status),
                    host + " answered " + what + " with more than " + size_text(transfer.limit) +
                        ", the bound of such an answer");
      if (transfer.headers_too_large)
        return fail(error, kDavBadResponse, static_cast<int>(reply.status),
                    host + " answered " + what + " with more than " + size_text(kMaxHeaderBytes) + " of headers");
      return fail(error, kDavNetwork, 0, host + ": " + what + ": " + detail);
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_OPERATION_TIMEDOUT:
      if (connected == 0 && !transfer.stalled)
        return fail(error, kDavTimeout, 0,
                    "cannot connect to " + host + " within " + seconds(limits_.connect_ms));
      if (total >= static_cast<curl_off_t>(limits_.request_ms) * 1000)
        return fail(error, kDavTimeout, 0,
                    host + " took longer than " + seconds(limits_.request_ms) + " over " + what);
      return fail(error, kDavTimeout, 0,
                  host + " stopped answering " + what + ": nothing came for " + seconds(limits_.stall_ms));
    case CURLE_COULDNT_RESOLVE_HOST:
      return fail(error, kDavNetwork, 0, "cannot find the server " + visible(origin_.host) + ": " + detail);
    case CURLE_COULDNT_CONNECT:
      return fail(error, kDavNetwork, 0, "cannot connect to " + host + ": " + detail);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return fail(error, kDavNetwork, 0,
                  "the certificate of " + host + " is not trusted (" + detail +
                      "); a server with a certificate of a private authority needs ca_file set to that "
                      "authority's certificate");
    case CURLE_SSL_CONNECT_ERROR:
      return fail(error, kDavNetwork, 0, "no TLS connection with " + host + ": " + detail);
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return fail(error, kDavNetwork, static_cast<int>(reply.status),
                  "the connection with " + host + " broke over " + what + ": " + detail);
    case CURLE_OUT_OF_MEMORY:
      return fail(error, kDavInternal, 0, "out of memory");
    default:
      return fail(error, kDavNetwork, static_cast<int>(reply.status), host + ": " + what + ": " + detail);
  }
  if (reply.has_etag && (reply.etag.empty() || reply.etag.size() > QUORBEL_DAV_ETAG_MAX ||
                         !sane_header_text(reply.etag))) {
    // An ETag that cannot be sent back in an If-Match is as good as none.
    reply.has_etag = false;
    reply.etag.clear();
  }
  return kDavOk;
}

int32_t judge_status(const Connection& connection, const std::string& what, const Reply& reply,
                     DavError& error) {
  long status = reply.status;
  int http = static_cast<int>(status);
  std::string host = visible(connection.origin().name());
  std::string code = " (HTTP " + std::to_string(status) + ")";
  if (status >= 200 && status <= 299) return kDavOk;
  if (status == 401) {
    if (!connection.has_login())
      return fail(error, kDavWrongCredentials, http, host + " asks for a login, and no user name is set" + code);
    return fail(error, kDavWrongCredentials, http, host + " refuses the user name or password" + code);
  }
  if (status == 403) return fail(error, kDavForbidden, http, host + " forbids " + what + code);
  if (status == 404 || status == 410) return fail(error, kDavGone, http, what + ": not on " + host + code);
  if (status == 412)
    return fail(error, kDavChanged, http, what + ": changed on " + host + " meanwhile" + code);
  if (status >= 300 && status <= 399) {
    std::string to = reply.location.empty() ? "" : " to " + visible(reply.location, 120);
    return fail(error, kDavServerError, http,
                host + " sends " + what + " elsewhere" + to + code +
                    "; only discovery follows a redirect, so give the address it names as the server's URL");
  }
  // What the server says about it, when it says it in a few words.
  std::string said;
  std::string body = reply.body.substr(0, 4096);
  pugi::xml_document document;
  std::string ignored;
  if (!body.empty() && body.find('<') != std::string::npos && parse_xml(body, document, ignored)) {
    std::string condition = first_condition(document);
    if (!condition.empty()) said = ": the server's condition " + visible(condition, 80) + " fails";
  } else if (!reply.body.empty() && reply.content_type.compare(0, 10, "text/plain") == 0) {
    said = ": \"" + visible(reply.body, 160) + "\"";
  }
  return fail(error, kDavServerError, http, host + " answered " + what + " with HTTP " + std::to_string(status) + said);
}

}  // namespace dav
