/*
 * Turns the body of a WebDAV answer into plain structs. parse_xml scans the raw bytes and then has
 * pugixml parse them in place; read_multistatus walks the resulting tree. Lookups go through is
 * and child, which resolve prefixes from the xmlns attributes, so a server may choose its own
 * prefixes. The nodes kept in PropStat and Response are handles into the document, which points
 * into the body string, so both must outlive them. On failure `why` gets a predicate such as "is
 * empty", for the caller to supply the subject.
 */
#include "dav/xml.h"

#include <cstring>

namespace dav {

namespace {

// `at` must not exceed s.size(), or the subtraction wraps.
bool starts(std::string_view s, size_t at, const char* prefix) {
  size_t n = std::strlen(prefix);
  return s.size() - at >= n && s.compare(at, n, prefix) == 0;
}

std::string_view prefix_of(pugi::xml_node node) {
  std::string_view name = node.name();
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

}  // namespace

bool prescan_xml(std::string_view body, size_t max_depth, size_t max_elements, std::string& why) {
  size_t depth = 0;
  size_t elements = 0;
  size_t i = 0;
  // The order of the tests matters: comments and CDATA also begin with "<!", so they must be tried
  // before the branch that refuses declarations. A construct with no end leaves the loop and the
  // scan passes, since judging well-formedness is left to the parser.
  while ((i = body.find('<', i)) != std::string_view::npos) {
    size_t end;
    if (starts(body, i, "<!--")) {
      end = body.find("-->", i + 4);
      if (end == std::string_view::npos) break;
      i = end + 3;
    } else if (starts(body, i, "<![CDATA[")) {
      end = body.find("]]>", i + 9);
      if (end == std::string_view::npos) break;
      i = end + 3;
    } else if (starts(body, i, "<?")) {
      end = body.find("?>", i + 2);
      if (end == std::string_view::npos) break;
      i = end + 2;
    } else if (starts(body, i, "<!")) {
      // A DOCTYPE is where entities are declared; a WebDAV answer needs none.
      why = "has a DOCTYPE or declaration, which a WebDAV answer never needs";
      return false;
    } else if (starts(body, i, "</")) {
      // A stray end tag must not take the unsigned depth below zero, where it would wrap to a huge
      // value.
      if (depth > 0) --depth;
      end = body.find('>', i);
      if (end == std::string_view::npos) break;
      i = end + 1;
    } else {
      if (++elements > max_elements) {
        why = "has more than " + std::to_string(max_elements) + " elements";
        return false;
      }
      // The root counts as depth 1, and exactly `max_depth` is still allowed.
      if (++depth > max_depth) {
        why = "has elements nested deeper than " + std::to_string(max_depth);
        return false;
      }
      // To the tag's end: '>' may stand inside a quoted attribute value.
      char quote = 0;
      size_t j = i + 1;
      for (; j < body.size(); ++j) {
        char c = body[j];
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      if (j >= body.size()) break;
      // A self-closed tag has no end tag to undo the increment above, so it is undone here.
      if (body[j - 1] == '/') --depth;
      i = j + 1;
    }
  }
  return true;
}

bool parse_xml(std::string& body, pugi::xml_document& document, std::string& why, size_t max_depth,
               size_t max_elements) {
  if (!prescan_xml(body, max_depth, max_elements, why)) return false;
  // Parsing in place rewrites `body` as it goes, even when it fails, so the string no longer holds
  // the original text afterwards.
  pugi::xml_parse_result result =
      document.load_buffer_inplace(body.data(), body.size(), kParseOptions, pugi::encoding_utf8);
  if (!result) {
    why = std::string("is not well-formed XML (") + result.description() + " at byte " +
          std::to_string(result.offset) + ")";
    return false;
  }
  // parse_doctype is among the options so that a DOCTYPE stays in the tree as a node; without it
  // pugixml would drop it silently and this loop would have nothing to find.
  for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_doctype) {
      why = "has a DOCTYPE, which a WebDAV answer never needs";
      return false;
    }
  }
  if (!document.document_element()) {
    why = "is empty";
    return false;
  }
  return true;
}

std::string namespace_of(pugi::xml_node node) {
  std::string_view prefix = prefix_of(node);
  std::string attribute = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
  // The nearest declaration wins, as XML scoping requires. The climb ends at the document node,
  // which is not an element, and an undeclared prefix gives "".
  for (pugi::xml_node at = node; at && at.type() == pugi::node_element; at = at.parent()) {
    pugi::xml_attribute declared = at.attribute(attribute.c_str());
    if (declared) return declared.value();
  }
  return "";
}

// The view points into the node's name, so it lasts no longer than the document and its buffer.
std::string_view local_name(pugi::xml_node node) {
  std::string_view name = node.name();
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool is(pugi::xml_node node, const char* ns, const char* local) {
  // The namespace comes last because finding it builds a string and climbs the tree; a mismatched
  // local name avoids that. An empty node has no element type and gives false.
  return node.type() == pugi::node_element && local_name(node) == local && namespace_of(node) == ns;
}

pugi::xml_node child(pugi::xml_node node, const char* ns, const char* local) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (is(c, ns, local)) return c;
  return pugi::xml_node();
}

std::string text_of(pugi::xml_node node) {
  std::string text;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
  return text;
}

int status_code(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t' || line.front() == '\r' ||
                           line.front() == '\n'))
    line.remove_prefix(1);
  if (line.compare(0, 5, "HTTP/") != 0) return 0;
  size_t space = line.find(' ');
  // For "HTTP/1.1 404 Not Found" the space is at 8, so the line needs at least 12 characters and
  // the digits at 9 to 11 build 4, 40, 404.
  if (space == std::string_view::npos || line.size() < space + 4) return 0;
  int code = 0;
  for (size_t i = space + 1; i < space + 4; ++i) {
    if (line[i] < '0' || line[i] > '9') return 0;
    code = code * 10 + (line[i] - '0');
  }
  // The code must end after three digits, or "2000" would be read as 200.
  if (line.size() > space + 4 && line[space + 4] != ' ' && line[space + 4] != '\r' && line[space + 4] != '\n')
    return 0;
  return code >= 100 && code <= 599 ? code : 0;
}

bool read_multistatus(const pugi::xml_document& document, Multistatus& out, std::string& why) {
  pugi::xml_node root = document.document_element();
  if (!is(root, kDavNs, "multistatus")) {
    why = "is not a DAV:multistatus";
    return false;
  }
  // Cleared once the root is accepted, so a reused `out` keeps nothing old. If a later response
  // has no href, `out` is left holding the ones read before it.
  out = Multistatus();
  for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
    if (is(node, kDavNs, "sync-token")) {
      // A separate flag, because an empty sync-token element also gives an empty string.
      out.has_sync_token = true;
      out.sync_token = text_of(node);
      continue;
    }
    if (!is(node, kDavNs, "response")) continue;
    Response response;
    pugi::xml_node href = child(node, kDavNs, "href");
    if (!href) {
      why = "has a response without an href";
      return false;
    }
    response.href = text_of(href);
    if (pugi::xml_node status = child(node, kDavNs, "status")) response.status = status_code(text_of(status));
    response.error = child(node, kDavNs, "error");
    for (pugi::xml_node p = node.first_child(); p; p = p.next_sibling()) {
      if (!is(p, kDavNs, "propstat")) continue;
      PropStat propstat;
      // A missing or unreadable status stays 0, which found_prop treats as not successful.
      if (pugi::xml_node status = child(p, kDavNs, "status")) propstat.status = status_code(text_of(status));
      propstat.prop = child(p, kDavNs, "prop");
      response.propstats.push_back(propstat);
    }
    out.responses.push_back(std::move(response));
  }
  return true;
}

pugi::xml_node found_prop(const Response& response, const char* ns, const char* local) {
  for (const PropStat& propstat : response.propstats) {
    // A propstat outside 2xx may name the property with no value, so finding it there would not
    // mean the server has it.
    if (propstat.status < 200 || propstat.status > 299 || !propstat.prop) continue;
    if (pugi::xml_node found = child(propstat.prop, ns, local)) return found;
  }
  return pugi::xml_node();
}

bool error_names(pugi::xml_node error, const char* ns, const char* local) {
  // A document is swapped for its root element, so callers may pass either one.
  if (error.type() == pugi::node_document) error = error.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
  if (!is(error, kDavNs, "error")) return false;
  return static_cast<bool>(child(error, ns, local));
}

std::string first_condition(const pugi::xml_document& document) {
  pugi::xml_node error = document.document_element();
  if (!is(error, kDavNs, "error")) return "";
  // Text nodes between the tags are skipped; the name is copied, so the result does not depend on
  // the document.
  for (pugi::xml_node c = error.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return std::string(local_name(c));
  return "";
}

}  // namespace dav
