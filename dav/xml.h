// The XML of WebDAV answers: read within bounds, elements found by
// namespace and local name (pugixml itself knows no namespaces), and the
// multistatus body that PROPFIND and REPORT answer with.
#ifndef QUORBEL_DAV_XML_H
#define QUORBEL_DAV_XML_H

#include <pugixml.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dav {

constexpr const char* kDavNs = "DAV:";
constexpr const char* kCardNs = "urn:ietf:params:xml:ns:carddav";
constexpr const char* kServerNs = "http://calendarserver.org/ns/";

constexpr size_t kMaxXmlDepth = 64;
constexpr size_t kMaxXmlElements = 500000;

// What pugixml is asked to do: entities and character references turned
// into their characters, CDATA kept, and nothing else. Line ends in
// particular stay as they came (no parse_eol): a card's CR LF must reach the
// caller byte for byte, and servers send them literally.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_doctype;

// Looks over `body` without building anything: false, with why, when it
// has a DOCTYPE (or any other declaration), elements nested deeper than
// `max_depth`, or more than `max_elements` of them. What passes costs
// pugixml memory in proportion to its size, and no stack.
bool prescan_xml(std::string_view body, size_t max_depth, size_t max_elements, std::string& why);

// Parses `body` in place (the document points into it: keep it alive) after
// prescan_xml; false, with why, when it is not well-formed.
bool parse_xml(std::string& body, pugi::xml_document& document, std::string& why,
               size_t max_depth = kMaxXmlDepth, size_t max_elements = kMaxXmlElements);

// The namespace of an element, from the xmlns attributes on it and above it.
std::string namespace_of(pugi::xml_node node);
// The element's name without its prefix.
std::string_view local_name(pugi::xml_node node);
bool is(pugi::xml_node node, const char* ns, const char* local);
// The first child element with that namespace and local name.
pugi::xml_node child(pugi::xml_node node, const char* ns, const char* local);
// The text and CDATA directly in `node`, joined, as they came.
std::string text_of(pugi::xml_node node);

// The status code of "HTTP/1.1 404 Not Found", 0 when it is not one.
int status_code(std::string_view line);

struct PropStat {
  int status = 0;
  pugi::xml_node prop;
};

struct Response {
  std::string href;            // as the server wrote it
  int status = 0;              // the response's own status, 0 when it has propstats instead
  std::vector<PropStat> propstats;
  pugi::xml_node error;        // DAV:error, when there is one
};

struct Multistatus {
  std::vector<Response> responses;
  bool has_sync_token = false;
  std::string sync_token;
};

// Reads a DAV:multistatus document; false, with why, when the root is not
// one or a response has no href.
bool read_multistatus(const pugi::xml_document& document, Multistatus& out, std::string& why);

// The property `local` of namespace `ns` from a response's 2xx propstat, or
// an empty node.
pugi::xml_node found_prop(const Response& response, const char* ns, const char* local);

// Whether a DAV:error document (or element) names the precondition.
bool error_names(pugi::xml_node error, const char* ns, const char* local);
// The local name of the first element in a DAV:error document, for a
// message; "" when the body is no such document.
std::string first_condition(const pugi::xml_document& document);

}  // namespace dav

#endif  // QUORBEL_DAV_XML_H
