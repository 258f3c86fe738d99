/*
 * Checks card_within's size and line bounds, each exceeded alone.
 */
#include "dav/carddav.h"

#include <gtest/gtest.h>

namespace dav {
namespace {

TEST(DavCard, BoundsSizeAndLines) {
  EXPECT_TRUE(card_within("BEGIN:VCARD\r\nEND:VCARD\r\n", 100, 13));
  EXPECT_FALSE(card_within("BEGIN:VCARD\r\nEND:VCARD\r\n", 10, 100));
  // 131 bytes fit in 1000; the NOTE line breaks 50.
  EXPECT_FALSE(card_within("BEGIN:VCARD\r\nNOTE:" + std::string(100, 'x') + "\r\nEND:VCARD\r\n", 1000, 50));
  EXPECT_TRUE(card_within("", 0, 0));
}

}  // namespace
}  // namespace dav
