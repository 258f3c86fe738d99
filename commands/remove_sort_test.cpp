#include "commands/remove_sort.h"
#include "store/sort.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/fakes/fake.h"
#include "store/record.h"
#include "tests/support/in_process.h"

namespace {

const std::string kMarker("ZZZZZZZZZZZZZZZ\0", 16);

// ---- The plain exchange sort the fast sort must agree with ----

struct RefRecord {
  std::string bytes;  // 192
  bool removed;
};

// The removed record goes after every other; the rest compare byte by byte
// as unsigned values up to a difference or a common 0 byte.
bool ref_greater(const RefRecord& a, const RefRecord& b) {
  if (a.removed != b.removed) return a.removed;
  for (int i = 0; i < kRecordSize; ++i) {
    uint8_t x = static_cast<uint8_t>(a.bytes[i]), y = static_cast<uint8_t>(b.bytes[i]);
    if (x != y) return x > y;
    if (x == 0) return false;
  }
  return false;
}

void reference_sort(std::vector<RefRecord>& list) {
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (size_t i = 0; i + 1 < list.size(); ++i)
      if (ref_greater(list[i], list[i + 1])) {
        std::swap(list[i], list[i + 1]);
        exchanged = true;
      }
  }
}

// ---- Random lists that test the comparison where it can go wrong ----

std::string random_text(std::mt19937& random, int max_length) {
  static const char kAlphabet[] = " 0123456789AZYbaszZ~\x7F\xE9\x80";
  std::uniform_int_distribution<int> length(0, max_length);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kAlphabet) - 2);
  std::string s;
  for (int n = length(random); n > 0; --n) s += kAlphabet[pick(random)];
  return s;
}

std::string random_record(std::mt19937& random, int serial) {
  // Equal names, a name that begins another, small letters, a blank and a
  // digit first, real Z names around the marker, and 20-character names
  // whose comparison runs on into the first (and middle) names.
  static const char* const kLastNames[] = {
      "Smith", "smith", "Smi", "Baker", "Bakerman", "adams", "Zimmer", " Lee", "9lives", "",
      "ZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZZ", "ZZZZZZZZZZZZZZZY",
      "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRSz", "zzzzzzzzzzzzzzzzzzzz"};
  static const char* const kFirstNames[] = {"", "Ann", "ann", "John", "Aaaaaaaaaaaaaaaaaaaa", "Aaaaaaaaaaaaaaaaaaab"};
  std::uniform_int_distribution<int> kind(0, 3);
  std::uniform_int_distribution<int> last_pick(0, sizeof kLastNames / sizeof kLastNames[0] - 1);
  std::uniform_int_distribution<int> first_pick(0, sizeof kFirstNames / sizeof kFirstNames[0] - 1);
  Fields f;
  f.last = kind(random) == 0 ? random_text(random, 20) : kLastNames[last_pick(random)];
  f.first = kind(random) != 0 ? kFirstNames[first_pick(random)] : random_text(random, 20);
  f.middle = kind(random) == 0 ? "" : "M";
  // Records with equal keys still differ here, so their order shows.
  f.notes = std::to_string(serial);
  f.categories = static_cast<uint8_t>(serial);
  return record_bytes(f);
}

uint8_t memory[kStoreRequestParagraphs * kParagraph];

void load_store(const std::vector<RefRecord>& list) {
  fresh_program();
  store_memory = memory;
  state.store_paragraphs = kStoreRequestParagraphs;
  state.capacity = capacity_for(kStoreRequestParagraphs);
  std::memset(memory, 0, sizeof memory);
  std::memset(memory, 0xA5, kRecordSize);  // the header image, which no sort touches
  for (size_t i = 0; i < list.size(); ++i)
    write_slot(static_cast<uint16_t>(i + 1), reinterpret_cast<const uint8_t*>(list[i].bytes.data()));
  state.record_count = static_cast<uint16_t>(list.size());
}

}  // namespace

TEST(Sort, AgreesWithTheExchangeSortOnRandomLists) {
  std::mt19937 random(4301);
  std::uniform_int_distribution<int> small(0, 40);
  for (int run = 0; run < 400; ++run) {
    int n = run % 50 == 49 ? 700 : small(random);
    std::vector<RefRecord> list;
    for (int i = 0; i < n; ++i) list.push_back({random_record(random, i), false});
    load_store(list);
    uint16_t shown = n ? static_cast<uint16_t>(std::uniform_int_distribution<int>(1, n)(random)) : 0;
    state.current_record = shown;
    std::string shown_bytes = slot_bytes(shown);

    sort_records();

    std::vector<RefRecord> expected = list;
    reference_sort(expected);
    ASSERT_EQ(n, state.record_count);
    for (int i = 0; i < n; ++i)
      ASSERT_EQ(expected[i].bytes, slot_bytes(static_cast<uint16_t>(i + 1))) << "run " << run << " slot " << i + 1;
    EXPECT_EQ(std::string(kRecordSize, '\xA5'), slot_bytes(0));
    // The record on display is still the current one, in its new slot.
    EXPECT_EQ(shown_bytes, slot_bytes(state.current_record));
    EXPECT_EQ(0, state.modified);
  }
}

TEST(Remove, TakesOutExactlyTheCurrentRecordOfRandomLists) {
  std::mt19937 random(777);
  std::uniform_int_distribution<int> size(1, 40);
  for (int run = 0; run < 300; ++run) {
    int n = size(random);
    std::vector<RefRecord> list;
    for (int i = 0; i < n; ++i) list.push_back({random_record(random, i), false});
    load_store(list);
    int current = std::uniform_int_distribution<int>(1, n)(random);
    state.current_record = static_cast<uint16_t>(current);
    fake_set_keys("y\r", 2);

    remove_record();

    std::vector<RefRecord> expected = list;
    expected[current - 1].bytes.replace(0, 16, kMarker);
    expected[current - 1].removed = true;
    reference_sort(expected);
    ASSERT_TRUE(expected.back().removed);
    ASSERT_EQ(n - 1, state.record_count);
    EXPECT_EQ(n - 1, state.current_record);
    EXPECT_EQ(1, state.modified);
    EXPECT_EQ("Sort Finished.", message_line());
    // The marked record lies just behind the list, the marker over its name.
    for (int i = 0; i < n; ++i) ASSERT_EQ(expected[i].bytes, slot_bytes(static_cast<uint16_t>(i + 1))) << "run " << run;
  }
}

TEST(Sort, EmptyAndSingleListsChangeNothing) {
  for (int n : {0, 1}) {
    std::vector<RefRecord> list;
    if (n) list.push_back({record_bytes({"Solo"}), false});
    load_store(list);
    sort_records();
    EXPECT_EQ(n, state.record_count);
  }
  EXPECT_EQ(record_bytes({"Solo"}), slot_bytes(1));
}

namespace {

const std::string kElevenEnters(11, kEnter);

}  // namespace

TEST(RemoveSession, RemovesTheCurrentRecordAndSortsTheRest) {
  struct Case {
    std::vector<Fields> file;
    std::string keys;  // after the title key
    std::vector<Fields> saved;
    uint16_t current;
  } cases[] = {
      // Small letters sort after every capital; exactly adams goes.
      {{{"adams"}, {"Zimmer"}, {"Baker"}}, "ry\r", {{"Baker"}, {"Zimmer"}}, 2},
      // A real ZZZZZZZZZZZZZZZ stays, and so does a name above the marker.
      {{{"adams"}, {"ZZZZZZZZZZZZZZZ", "Real"}, {"zzz"}}, "rY\r", {{"ZZZZZZZZZZZZZZZ", "Real"}, {"zzz"}}, 2},
      // The only record: the list is empty.
      {{{"Smith", "John"}}, "ry\r", {}, 0},
      // Records added since the last sort take their places; the current
      // record is then the last of the list.
      {{{"Baker"}}, "iadams" + kElevenEnters + "iAaron" + kElevenEnters + "ry\r",
       {{"Baker"}, {"adams"}}, 2},
  };
  for (const Case& c : cases) {
    Session s;
    s.files["QUORBEL.DAT"] = data_file(c.file);
    s.keys = kTitleKey + c.keys;
    SessionResult r = run_session(s);
    EXPECT_EQ(c.saved.size(), r.state.record_count) << c.keys;
    EXPECT_EQ(c.current, r.state.current_record) << c.keys;
    EXPECT_EQ(1, r.state.modified);
    EXPECT_EQ("Sort Finished.", message_line(r.at_script_end));
    // The closed terminal at the script's end saves the changed list.
    EXPECT_EQ(saved_list(c.saved), r.files["QUORBEL.DAT"]) << c.keys;
  }
}

TEST(RemoveSession, AsksInLightRedAndOnlyYesRemoves) {
  Session s;
  s.files["QUORBEL.DAT"] = data_file({{"Smith"}});
  s.keys = kTitleKey + "r";
  SessionResult r = run_session(s);
  EXPECT_EQ("Remove this record [y/n]? \xB1", r.at_script_end.row(21, 26, 52));
  EXPECT_EQ(std::string(26, 'C') + "E", r.at_script_end.attrs(21, 26, 52));

  for (std::string answer : {"n", "x", ""}) {
    Session s;
    s.files["QUORBEL.DAT"] = data_file({{"Zimmer"}, {"Baker"}});
    s.keys = kTitleKey + "r" + answer + kEnter;
    SessionResult r = run_session(s);
    EXPECT_EQ(2, r.state.record_count) << answer;
    EXPECT_EQ(0, r.state.modified) << answer;
    EXPECT_EQ("", message_line(r.at_script_end)) << answer;  // no sort ran
    EXPECT_EQ(data_file({{"Zimmer"}, {"Baker"}}), r.files["QUORBEL.DAT"]) << answer;
    EXPECT_EQ(1u, r.files.size()) << answer;
  }
}

TEST(RemoveSession, EmptyListAsksNothing) {
  Session s;
  s.keys = kTitleKey + "r";
  SessionResult r = run_session(s);
  EXPECT_EQ("Commands: ", r.at_script_end.row(21, 26, 35));
  EXPECT_EQ(0, r.bells);
  EXPECT_EQ(0, r.state.modified);
  EXPECT_TRUE(r.files.empty());
}

// Removing the last record shows record number 0, which unpacks the header
// image in slot 0; a name typed in this run must survive that and the save.
TEST(RemoveSession, LastRecordKeepsACategoryNameTypedInThisRun) {
  Session s;
  HeaderFields h;
  h.names = {"Family", "Work"};
  s.files["QUORBEL.DAT"] = data_file({{"Smith"}}, h);
  s.keys = kTitleKey + "c1\rFriends\rry\r";
  SessionResult r = run_session(s);
  EXPECT_EQ(0, r.state.record_count);
  EXPECT_EQ(0, r.state.current_record);
  EXPECT_STREQ("Friends", r.categories.names[0]);
  EXPECT_STREQ("Work", r.categories.names[1]);
  EXPECT_EQ(saved_list({}, {"Friends", "Work"}), r.files["QUORBEL.DAT"]);
}
