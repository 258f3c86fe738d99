// One session's requests to its server, over one libcurl handle (so one
// connection, kept alive between requests).
//
// The rules that keep a hostile or broken server from doing harm live here:
// requests go only to the session's scheme, host and port; libcurl follows
// no redirect (discovery follows its own, on the same server only), so the
// login never reaches another host; certificates are always verified; the
// login scheme is learned from the server's 401 (Basic or Digest, never
// Basic sent first to a server that asks for Digest); every body and the
// headers are bounded, and a server that stops sending times out.
#ifndef QUORBEL_DAV_HTTP_H
#define QUORBEL_DAV_HTTP_H

#include <cstdint>
#include <string>
#include <vector>

#include "dav/dav_api.h"
#include "dav/href.h"

typedef void CURL;

namespace dav {

// Fills `error` and gives `outcome`.
int32_t fail(DavError& error, int32_t outcome, int http_status, const std::string& message);

struct Limits {
  uint64_t response = 16ULL << 20;
  uint64_t multiget = 64ULL << 20;
  uint64_t card = 1ULL << 20;
  uint64_t card_line = 256ULL << 10;
  uint32_t connect_ms = 15000;
  uint32_t stall_ms = 30000;
  uint32_t request_ms = 600000;
};

struct Request {
  const char* method = "GET";
  std::string path;                // normalised, on the session's server
  const char* depth = nullptr;     // the Depth header, none when null
  const std::string* body = nullptr;
  const char* content_type = nullptr;
  std::vector<std::string> headers;  // whole header lines: "If-Match: \"x\""
  uint64_t limit = 0;              // of the body of the answer
};

struct Reply {
  long status = 0;
  std::string body;
  std::string etag;      // "" when the answer had no ETag header
  bool has_etag = false;
  std::string location;
  std::string content_type;
};

// Bytes that are cleared before their memory is given back.
class Secret {
 public:
  Secret() = default;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret() { clear(); }
  void assign(const char* data, size_t length);
  void clear();
  const char* c_str() const { return bytes_.empty() ? "" : bytes_.data(); }
  bool empty() const { return bytes_.size() <= 1; }

 private:
  std::vector<char> bytes_;  // NUL-terminated, for libcurl
};

class Connection {
 public:
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Reads the options and makes the handle; sends nothing.
  int32_t open(const DavOptions& options, DavError& error);
  // Sends one request and waits for its whole answer. kDavOk when an HTTP
  // answer came, whatever its status (the caller judges that); else why not.
  int32_t send(const Request& request, Reply& reply, DavError& error);

  const Origin& origin() const { return origin_; }
  const std::string& start_path() const { return start_path_; }
  const Limits& limits() const { return limits_; }
  bool has_login() const { return !user_.empty(); }

 private:
  CURL* curl_ = nullptr;
  Origin origin_;
  std::string start_path_;
  std::string user_;
  Secret password_;
  std::string ca_file_;
  Limits limits_;
  std::string agent_;
};

// The usual judgement of an answer's status for `what` ("PUT /a/b.vcf"):
// kDavOk for 2xx, else the outcome and a message (wrong login, forbidden,
// gone, changed, a redirect, any other status with what the server said).
int32_t judge_status(const Connection& connection, const std::string& what, const Reply& reply,
                     DavError& error);

}  // namespace dav

#endif  // QUORBEL_DAV_HTTP_H
