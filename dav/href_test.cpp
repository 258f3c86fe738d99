#include "dav/href.h"

#include <gtest/gtest.h>

namespace dav {
namespace {

Origin local_origin() {
  Origin origin;
  std::string path, why;
  EXPECT_TRUE(parse_url("http://127.0.0.1:5232/", origin, path, why)) << why;
  return origin;
}

TEST(DavUrl, TakesHttpsAndLoopbackHttp) {
  struct Case {
    const char* url;
    const char* prefix;
    const char* path;
  } cases[] = {
      {"https://dav.example.com", "https://dav.example.com:443", "/"},
      {"https://DAV.Example.COM/ann/", "https://dav.example.com:443", "/ann/"},
      {"https://dav.example.com:8443/remote.php/dav", "https://dav.example.com:8443", "/remote.php/dav"},
      {"http://127.0.0.1:5232/", "http://127.0.0.1:5232", "/"},
      {"http://127.1.2.3/", "http://127.1.2.3:80", "/"},
      {"http://localhost:8080/user/", "http://localhost:8080", "/user/"},
      {"http://[::1]:5232/", "http://[::1]:5232", "/"},
      {"https://dav.example.com/%7eann/%40home/", "https://dav.example.com:443", "/~ann/@home/"},
  };
  for (const Case& c : cases) {
    Origin origin;
    std::string path, why;
    ASSERT_TRUE(parse_url(c.url, origin, path, why)) << c.url << ": " << why;
    EXPECT_EQ(c.prefix, origin.prefix()) << c.url;
    EXPECT_EQ(c.path, path) << c.url;
  }
}

TEST(DavUrl, RefusesPlainHttpToAnotherHost) {
  const char* urls[] = {"http://dav.example.com/", "http://10.0.0.1/", "http://localhost.example.com/",
                        "http://127.0.0.1.example.com/", "http://[::2]/", "http://192.168.1.1:5232/"};
  for (const char* url : urls) {
    Origin origin;
    std::string path, why;
    EXPECT_FALSE(parse_url(url, origin, path, why)) << url;
    EXPECT_NE(std::string::npos, why.find("refusing plain http://")) << url << ": " << why;
  }
}

TEST(DavUrl, RefusesWhatAServerUrlMayNotHold) {
  struct Case {
    const char* url;
    const char* why;
  } cases[] = {
      {"https://ann:secret@dav.example.com/", "user name or password"},
      {"https://dav.example.com/?x=1", "query"},
      {"https://dav.example.com/#top", "fragment"},
      {"ftp://dav.example.com/", "not"},
      {"dav.example.com", "not"},
      {"https://dav.example.com/a/../b/", "'..'"},
      {"https://dav.example.com/a\x1b[2J/", "control"},
  };
  for (const Case& c : cases) {
    Origin origin;
    std::string path, why;
    EXPECT_FALSE(parse_url(c.url, origin, path, why)) << c.url;
    EXPECT_NE(std::string::npos, why.find(c.why)) << c.url << ": " << why;
    EXPECT_EQ(std::string::npos, why.find("secret")) << why;
  }
}

TEST(DavHref, NormalisesOneSpellingPerResource) {
  Origin origin = local_origin();
  struct Case {
    const char* href;
    const char* path;
  } cases[] = {
      {"/ann/contacts/a.vcf", "/ann/contacts/a.vcf"},
      {"  /ann/contacts/a.vcf\n", "/ann/contacts/a.vcf"},
      {"http://127.0.0.1:5232/ann/contacts/a.vcf", "/ann/contacts/a.vcf"},
      {"HTTP://127.0.0.1:5232/ann/contacts/a.vcf", "/ann/contacts/a.vcf"},
      {"/ann%40example.com/contacts/%7Ea.vcf", "/ann@example.com/contacts/~a.vcf"},
      {"/ann/contacts/a%2fb.vcf", "/ann/contacts/a%2Fb.vcf"},
      {"/ann/contacts/a b.vcf", "/ann/contacts/a%20b.vcf"},
      {"/ann/contacts/%C3%A9.vcf", "/ann/contacts/%C3%A9.vcf"},
      {"/ann/contacts/\xC3\xA9.vcf", "/ann/contacts/%C3%A9.vcf"},
      {"/ann/contacts/a;b=c.vcf", "/ann/contacts/a;b=c.vcf"},
  };
  for (const Case& c : cases) {
    std::string path, why;
    ASSERT_TRUE(normal_href(c.href, origin, path, why)) << c.href << ": " << why;
    EXPECT_EQ(c.path, path) << c.href;
  }
}

TEST(DavHref, RefusesHostileHrefs) {
  Origin origin = local_origin();
  struct Case {
    const char* href;
    const char* why;
  } cases[] = {
      {"/ann/contacts/../../etc/passwd", "'..'"},
      {"/ann/contacts/%2e%2e/x.vcf", "'..'"},
      {"/ann/contacts/%2E/x.vcf", "'.'"},
      {"/ann/./contacts/x.vcf", "'.'"},
      {"http://evil.example/ann/contacts/x.vcf", "another server"},
      {"https://127.0.0.1:5232/ann/contacts/x.vcf", "another server"},
      {"http://127.0.0.1:5233/ann/contacts/x.vcf", "another server"},
      {"//evil.example/ann/x.vcf", "neither"},
      {"x.vcf", "neither"},
      {"/ann/contacts/x.vcf?delete=1", "query"},
      {"/ann/contacts/x.vcf#a", "query"},
      {"/ann/contacts/\x1b]0;pwned\x07.vcf", "control"},
      {"/ann/contacts/%00.vcf", "control"},
      {"/ann/contacts/%1B.vcf", "control"},
      {"/ann/contacts/%zz.vcf", "broken"},
      {"/ann/contacts/x%4", "broken"},
      {"javascript:alert(1)", "not a URL"},
  };
  for (const Case& c : cases) {
    std::string path, why;
    EXPECT_FALSE(normal_href(c.href, origin, path, why)) << c.href;
    EXPECT_NE(std::string::npos, why.find(c.why)) << c.href << ": " << why;
  }
  std::string path, why;
  EXPECT_FALSE(normal_href("/" + std::string(3000, 'a'), origin, path, why));
}

TEST(DavHref, PlacesPathsInTheirCollection) {
  const std::string book = "/ann/contacts/";
  EXPECT_EQ(Member::kSelf, member_of("/ann/contacts/", book));
  EXPECT_EQ(Member::kSelf, member_of("/ann/contacts", book));
  EXPECT_EQ(Member::kItem, member_of("/ann/contacts/a.vcf", book));
  EXPECT_EQ(Member::kCollection, member_of("/ann/contacts/sub/", book));
  EXPECT_EQ(Member::kDeeper, member_of("/ann/contacts/sub/a.vcf", book));
  EXPECT_EQ(Member::kOutside, member_of("/ann/contactsx/a.vcf", book));
  EXPECT_EQ(Member::kOutside, member_of("/bob/contacts/a.vcf", book));
  EXPECT_EQ(Member::kOutside, member_of("/ann/", book));
}

TEST(DavHref, ResolvesRedirectsOnTheSameServerOnly) {
  Origin origin = local_origin();
  std::string path, why;
  EXPECT_TRUE(resolve_location(origin, "/.well-known/carddav", "/", path, why)) << why;
  EXPECT_EQ("/", path);
  EXPECT_TRUE(resolve_location(origin, "/.well-known/carddav", "../remote.php/dav/", path, why)) << why;
  EXPECT_EQ("/remote.php/dav/", path);
  EXPECT_TRUE(resolve_location(origin, "/.well-known/carddav", "http://127.0.0.1:5232/dav/", path, why)) << why;
  EXPECT_EQ("/dav/", path);
  EXPECT_FALSE(resolve_location(origin, "/.well-known/carddav", "http://localhost:5232/dav/", path, why));
  EXPECT_NE(std::string::npos, why.find("another server")) << why;
  EXPECT_FALSE(resolve_location(origin, "/.well-known/carddav", "https://evil.example/", path, why));
}

TEST(DavHref, DecodesForComparison) {
  EXPECT_EQ("/a b/c/d", decoded("/a%20b/c%2Fd"));
  EXPECT_EQ("/a%zz", decoded("/a%zz"));
}

TEST(DavHref, NamesNewCollectionsSafely) {
  EXPECT_TRUE(collection_name("contacts"));
  EXPECT_TRUE(collection_name("quorbel-2.book_1"));
  EXPECT_FALSE(collection_name(""));
  EXPECT_FALSE(collection_name(".."));
  EXPECT_FALSE(collection_name("a/b"));
  EXPECT_FALSE(collection_name("a b"));
  EXPECT_FALSE(collection_name("%2e%2e"));
}

TEST(DavHost, KnowsLoopbackAddresses) {
  EXPECT_TRUE(loopback_host("127.0.0.1"));
  EXPECT_TRUE(loopback_host("127.255.0.9"));
  EXPECT_TRUE(loopback_host("localhost"));
  EXPECT_TRUE(loopback_host("LOCALHOST"));
  EXPECT_TRUE(loopback_host("[::1]"));
  EXPECT_TRUE(loopback_host("::ffff:127.0.0.1"));
  EXPECT_FALSE(loopback_host("128.0.0.1"));
  EXPECT_FALSE(loopback_host("localhost.evil"));
  EXPECT_FALSE(loopback_host("[::2]"));
  EXPECT_FALSE(loopback_host("::ffff:10.0.0.1"));
}

}  // namespace
}  // namespace dav
