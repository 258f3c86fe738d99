#include "sync/sync_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return in ? text.str() : std::string("(missing)");
}

// Two conflicts of one contact, or two removals of a UID that came back:
// each losing version is kept, the first never replaced by the second.
TEST(KeepFile, AnEarlierVersionIsNeverReplaced) {
  char folder[] = "/tmp/quorbel-keep-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  std::string why;
  for (const char* bytes : {"first", "second", "third"})
    ASSERT_TRUE(keep_file(folder, "conflicts", "quorbel-ab.vcf", bytes, why)) << why;
  ASSERT_TRUE(keep_file(folder, "conflicts", "plain", "no ending", why)) << why;
  ASSERT_TRUE(keep_file(folder, "conflicts", "plain", "no ending again", why)) << why;
  const std::string dir = std::string(folder) + "/conflicts/";
  EXPECT_EQ("first", read(dir + "quorbel-ab.vcf"));
  EXPECT_EQ("second", read(dir + "quorbel-ab.2.vcf"));
  EXPECT_EQ("third", read(dir + "quorbel-ab.3.vcf"));
  EXPECT_EQ("no ending", read(dir + "plain"));
  EXPECT_EQ("no ending again", read(dir + "plain.2"));
  std::system((std::string("rm -rf ") + folder).c_str());
}

}  // namespace
