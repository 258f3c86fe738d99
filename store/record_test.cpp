/*
 * Checks the capacity rule, the digit mask and the unpacking of slots into the working copy. The
 * unpacking tests share one pattern: a Store on the stack serves as the record store,
 * current_record picks one of its slots, and the globals are compared after unpack_current_record.
 */
#include "store/record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/session.h"

TEST(RecordStore, CapacityCountsWholeSlotsWithSlotZero) {
  EXPECT_EQ(3413, capacity_for(40960));
  // Division rounds down: 24 paragraphs are 384 bytes, two slots, while 23 are 368 bytes and hold
  // only one.
  EXPECT_EQ(2, capacity_for(24));
  EXPECT_EQ(1, capacity_for(23));
  EXPECT_EQ(0, capacity_for(11));
}

// "1 39" sets bits 0 and 2, giving 0x05; the blank and the 9 add nothing.
TEST(CategoryMask, FromDigits) {
  struct Case {
    const char* text;
    int16_t length;
    CategoryMask mask;
  } cases[] = {
      {"1 39", 4, 0x05}, {"8", 1, 0x80},   {"12345678", 8, 0xFF}, {"12345678", 0, 0x00},
      {"1188", 4, 0x81}, {"9x0", 3, 0x00}, {" 3", 2, 0x04},       {"12", -1, 0x00},
      // Only the first `length` bytes count, 0 bytes among them ignored.
      {"1\0" "3", 3, 0x05}, {"13", 1, 0x01},
  };
  for (const Case& c : cases) EXPECT_EQ(c.mask, category_mask_from_digits(c.length, c.text)) << c.text;
}

namespace {

// Four slots, 0 to 3, all zero bytes. store_memory points into this object, so it has to outlive
// every use of a slot.
struct Store {
  uint8_t block[4 * kRecordSize];
  Store() {
    fresh_program();
    std::memset(block, 0, sizeof block);
    store_memory = block;
    state.capacity = 4;
  }
};

}  // namespace

TEST(Unpack, FullWidthFieldEndsAtItsWidth) {
  Store s;
  // Twenty letters leave no 0 byte in the field, so the string can end only at the buffer's extra
  // byte.
  std::string r = record_bytes({"ABCDEFGHIJKLMNOPQRST", "John", "", "", "", "IL", "62704", "", "", "", 0x81});
  std::memcpy(slot(1), r.data(), kRecordSize);
  state.current_record = 1;
  unpack_current_record();
  EXPECT_STREQ("ABCDEFGHIJKLMNOPQRST", current.last_name);
  EXPECT_STREQ("John", current.first_name);
  EXPECT_STREQ("IL", current.state);
  EXPECT_STREQ("62704", current.zip_code);
  EXPECT_EQ(0x81, current.categories);
}

TEST(Unpack, RecordZeroTakesStampAndNamesOnly) {
  Store s;
  std::string h = header_bytes({0, 26, 10, 1990, 10, 13, {"Family", "ABCDEFGHIJ", "x"}});
  std::memcpy(slot(0), h.data(), kRecordSize);
  std::strcpy(category_table.names[2], "Longername");
  std::strcpy(current.last_name, "Kept");
  state.current_record = 0;
  unpack_current_record();
  EXPECT_EQ(26, state.last_update.day);
  EXPECT_EQ(10, state.last_update.month);
  EXPECT_EQ(1990, state.last_update.year);
  EXPECT_EQ(13, state.last_update.hour);
  EXPECT_EQ(10, state.last_update.minute);
  EXPECT_STREQ("Family", category_table.names[0]);
  EXPECT_STREQ("ABCDEFGHIJ", category_table.names[1]);
  // The name's 0 byte is copied; the rest of the old entry stays behind it.
  EXPECT_EQ(0, std::memcmp("x\0ngername", category_table.names[2], 11));
  EXPECT_STREQ("Kept", current.last_name);
}

TEST(Unpack, AtOrAboveCapacityChangesNothing) {
  Store s;
  std::strcpy(current.last_name, "Kept");
  // The slots end at 3, so 4 is the first number turned away.
  state.current_record = 4;
  unpack_current_record();
  EXPECT_STREQ("Kept", current.last_name);
  // Above the count but below the capacity: the slot's present contents.
  state.current_record = 3;
  unpack_current_record();
  EXPECT_STREQ("", current.last_name);
}
