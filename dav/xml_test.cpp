/*
 * Runs literal XML bodies through the scan, the parser and the multistatus reader, in the order a
 * caller would use them. The cases cover card text that must keep its exact line ends, lookup by
 * namespace, the bodies that are refused, and the small readers for status lines and error
 * documents. The tests share kMultiget at most as a constant; each builds its own body and
 * document.
 */
#include "dav/xml.h"

#include <gtest/gtest.h>

namespace dav {
namespace {

// Setting parse_eol would turn CR LF into LF, and the cards would no longer match what the server
// holds.
TEST(DavXml, ParseOptionsKeepLineEnds) {
  EXPECT_EQ(0u, kParseOptions & pugi::parse_eol);
  EXPECT_NE(0u, kParseOptions & pugi::parse_cdata);
  EXPECT_NE(0u, kParseOptions & pugi::parse_escapes);
}

// Four responses, each with its own way of carrying a result: literal CR LF in text, CDATA,
// character references for the line ends, and a bare 404 with no propstat.
const char kMultiget[] =
    "<?xml version='1.0' encoding='utf-8'?>\n"
    "<d:multistatus xmlns:d=\"DAV:\" xmlns:card=\"urn:ietf:params:xml:ns:carddav\">"
    "<d:response><d:href>/ann/book/text.vcf</d:href><d:propstat><d:prop>"
    "<d:getetag>\"1\"</d:getetag>"
    "<card:address-data>BEGIN:VCARD\r\nFN:A &amp; B\r\nEND:VCARD\r\n</card:address-data>"
    "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
    "<d:response><d:href>/ann/book/cdata.vcf</d:href><d:propstat><d:prop>"
    "<d:getetag>\"2\"</d:getetag>"
    "<card:address-data>\n<![CDATA[BEGIN:VCARD\r\nNOTE:a]]]]><![CDATA[>b\r\nEND:VCARD\r\n]]>\n</card:address-data>"
    "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
    "<d:response><d:href>/ann/book/escaped.vcf</d:href><d:propstat><d:prop>"
    "<card:address-data xmlns:card=\"urn:ietf:params:xml:ns:carddav\">BEGIN:VCARD&#13;\nEND:VCARD&#x0D;&#10;"
    "</card:address-data></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
    "<d:response><d:href>/ann/book/gone.vcf</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>"
    "</d:multistatus>";

TEST(DavXml, KeepsCrLfInTextAndCdata) {
  // A copy, because parsing in place writes into the buffer.
  std::string body = kMultiget;
  pugi::xml_document document;
  std::string why;
  ASSERT_TRUE(parse_xml(body, document, why)) << why;
  Multistatus ms;
  ASSERT_TRUE(read_multistatus(document, ms, why)) << why;
  ASSERT_EQ(4u, ms.responses.size());
  EXPECT_EQ("BEGIN:VCARD\r\nFN:A & B\r\nEND:VCARD\r\n", text_of(found_prop(ms.responses[0], kCardNs, "address-data")));
  // "]]>" cannot stand inside CDATA, so the body splits it over two sections, which text_of joins
  // again. The lone line feeds around the sections are absent because pugixml drops
  // whitespace-only text under these options.
  EXPECT_EQ("BEGIN:VCARD\r\nNOTE:a]]>b\r\nEND:VCARD\r\n",
            text_of(found_prop(ms.responses[1], kCardNs, "address-data")));
  EXPECT_EQ("BEGIN:VCARD\r\nEND:VCARD\r\n", text_of(found_prop(ms.responses[2], kCardNs, "address-data")));
  EXPECT_EQ("\"1\"", text_of(found_prop(ms.responses[0], kDavNs, "getetag")));
  EXPECT_EQ(404, ms.responses[3].status);
  // With no propstats there is nothing to search, and the empty node converts to false.
  EXPECT_FALSE(found_prop(ms.responses[3], kDavNs, "getetag"));
}

// The same local name appears in two places: x:addressbook, in the CardDAV namespace, inside
// resourcetype, and an addressbook in urn:other directly under prop.
TEST(DavXml, FindsElementsByNamespaceNotPrefix) {
  std::string body =
      "<multistatus xmlns=\"DAV:\"><response><href>/a/</href><propstat><prop>"
      "<resourcetype><collection/><x:addressbook xmlns:x=\"urn:ietf:params:xml:ns:carddav\"/></resourcetype>"
      "<addressbook xmlns=\"urn:other\"/></prop><status>HTTP/1.1 200 OK</status></propstat></response>"
      "<sync-token>tok</sync-token></multistatus>";
  pugi::xml_document document;
  std::string why;
  ASSERT_TRUE(parse_xml(body, document, why)) << why;
  Multistatus ms;
  ASSERT_TRUE(read_multistatus(document, ms, why)) << why;
  ASSERT_EQ(1u, ms.responses.size());
  pugi::xml_node type = found_prop(ms.responses[0], kDavNs, "resourcetype");
  EXPECT_TRUE(child(type, kCardNs, "addressbook"));
  EXPECT_TRUE(child(type, kDavNs, "collection"));
  // The one directly under prop has the wrong namespace, and the nested one is not a direct child
  // of prop, so neither may match.
  EXPECT_FALSE(found_prop(ms.responses[0], kCardNs, "addressbook"));
  EXPECT_TRUE(ms.has_sync_token);
  EXPECT_EQ("tok", ms.sync_token);
}

TEST(DavXml, RefusesDoctypesAndEntities) {
  std::string body =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;\">]>"
      "<multistatus xmlns=\"DAV:\">&lol2;</multistatus>";
  pugi::xml_document document;
  std::string why;
  // The scan stops at "<!DOCTYPE", so the parser is not given the body and no entity is looked at.
  EXPECT_FALSE(parse_xml(body, document, why));
  EXPECT_NE(std::string::npos, why.find("DOCTYPE")) << why;
}

TEST(DavXml, RefusesDeepNesting) {
  std::string body = "<multistatus xmlns=\"DAV:\">";
  // The root is depth 1, so the 64th of these reaches 65 and is refused.
  for (int i = 0; i < 100; ++i) body += "<a>";
  for (int i = 0; i < 100; ++i) body += "</a>";
  body += "</multistatus>";
  pugi::xml_document document;
  std::string why;
  EXPECT_FALSE(parse_xml(body, document, why));
  EXPECT_NE(std::string::npos, why.find("deeper than 64")) << why;
}

TEST(DavXml, CountsDepthPastSelfClosedAndQuotedTags) {
  std::string body = "<multistatus xmlns=\"DAV:\">";
  // Each round adds two elements that close again, so the depth does not pass 2. The '>' and "/>"
  // inside quotes must not end a tag or count as self-closing.
  for (int i = 0; i < 1000; ++i) body += "<a x='>'/><b y=\"/>\"></b>";
  // Markup inside a comment or CDATA is not counted: the three <c> alone would bring the depth to
  // 4, over the limit of 3 used below.
  body += "<!-- <c><c><c> --><![CDATA[<d><d>]]></multistatus>";
  std::string why;
  EXPECT_TRUE(prescan_xml(body, 3, 10000, why)) << why;
  // There are 2001 elements in all, the root and two for each of 1000 rounds, so 10000 lets them
  // pass and 100 does not.
  EXPECT_FALSE(prescan_xml(body, 3, 100, why));
  EXPECT_NE(std::string::npos, why.find("more than 100 elements")) << why;
}

TEST(DavXml, RefusesMalformedXml) {
  // The response element is left open. The scan does not match tag names and lets this through, so
  // the refusal comes from pugixml.
  std::string body = "<multistatus xmlns=\"DAV:\"><response><href>/a</href></multistatus>";
  pugi::xml_document document;
  std::string why;
  EXPECT_FALSE(parse_xml(body, document, why));
  EXPECT_NE(std::string::npos, why.find("not well-formed")) << why;
}

TEST(DavXml, ReadsStatusLines) {
  EXPECT_EQ(200, status_code("HTTP/1.1 200 OK"));
  EXPECT_EQ(404, status_code("  HTTP/1.1 404 Not Found\n"));
  EXPECT_EQ(507, status_code("HTTP/1.1 507"));
  EXPECT_EQ(0, status_code("200 OK"));
  // Two digits leave the line one character short, and a fourth digit below makes the code no
  // valid one.
  EXPECT_EQ(0, status_code("HTTP/1.1 20"));
  EXPECT_EQ(0, status_code("HTTP/1.1 2000 x"));
}

TEST(DavXml, NamesPreconditions) {
  std::string body = "<?xml version='1.0'?><error xmlns=\"DAV:\"><valid-sync-token /></error>";
  pugi::xml_document document;
  std::string why;
  ASSERT_TRUE(parse_xml(body, document, why)) << why;
  // The document itself is passed here, which makes error_names find the root element first.
  EXPECT_TRUE(error_names(document, kDavNs, "valid-sync-token"));
  EXPECT_FALSE(error_names(document, kDavNs, "number-of-matches-within-limits"));
  EXPECT_EQ("valid-sync-token", first_condition(document));
}

}  // namespace
}  // namespace dav
