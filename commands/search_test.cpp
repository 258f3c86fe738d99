/*
 * Checks the search command at two levels. The in-process tests run it on a small list with
 * scripted keys, then look at the record left current, the messages, and the letter case of the
 * working copy and the store. The session tests type the same kind of keys into the whole program
 * and read the screen. A script holds the search string with Enter, then one answer with Enter for
 * each question, so the number of answers has to fit the number of hits that are not on the last
 * record.
 */
#include "commands/search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/fakes/fake.h"
#include "tests/support/in_process.h"

// The input holds the neighbours of both letter ranges: @ and [ lie just outside A to Z, the
// backquote and { just outside a to z. The bytes from 0x80 up must pass through unchanged too.
TEST(Upcase, TurnsOnlyAToZ) {
  char text[] = "az AZ @[`{ 09 ~\x82\x84\xA4";
  upcase_in_place(text);
  EXPECT_STREQ("AZ AZ @[`{ 09 ~\x82\x84\xA4", text);
}

// One record in the list: is it found by the string?
TEST(Search, MatchesTheStartOfAField) {
  // The record under test always follows a "zzz" record that none of the strings match, so a hit
  // moves the current record from 1 to 2 and a miss leaves it at 1.
  struct Case {
    Fields record;
    std::string search;
    bool found;
  } cases[] = {
      {{"Smithers"}, "smith", true},
      {{"Goldsmith"}, "smith", false},
      {{"Smi"}, "smith", false},  // shorter than the string
      {{"x", "", "", "", "", "", "", "", "", "call smith"}, "smith", false},
      // Mixed case in every upper-cased field.
      {{"x", "jOhN"}, "john", true},
      {{"x", "", "QuInCy"}, "QUIN", true},
      {{"x", "", "", "12 Elm St"}, "12 eLM", true},
      {{"x", "", "", "", "sPRINGfield"}, "springf", true},
      {{"x", "", "", "", "", "iL"}, "il", true},
      {{"x", "", "", "", "", "", "", "", "", "Likes Tea"}, "likes t", true},
      // Zip, phone and birthday keep their case.
      {{"x", "", "", "", "", "", "62704"}, "627", true},
      {{"x", "", "", "", "", "", "", "555-0100"}, "555-01", true},
      {{"x", "", "", "", "", "", "", "", "March 3"}, "march", false},
      {{"x", "", "", "", "", "", "", "", "MARCH 3"}, "march", true},
      {{"x", "", "", "", "", "", "", "", "", "", 0}, "x", true},
      // Three characters never match the two-character state.
      {{"x", "", "", "", "", "ILL"}, "ill", false},
      {{"x", "", "", "", "", "IL", "62704"}, "IL6", false},
      // Full-width fields: the compare ends at the field's width, never in
      // the field that follows it in the record.
      {{"ABCDEFGHIJKLMNOPQRST", "UV"}, "abcdefghijklmnopqrst", true},
      {{"ABCDEFGHIJKLMNOPQRS", "TU"}, "abcdefghijklmnopqrst", false},
      {{"x", "", "", "", "", "", "62704", "1"}, "627041", false},
      {{"x", "", "", "", "", "", "", "", "1990-10-26", "x"}, "1990-10-26x", false},
      {{"x", "", "", "", "", "", "", "", "1990-10-26", "x"}, "1990-10-26", true},
      // The categories byte is not searched ('1' is categories 1, 5 and 6).
      {{"x", "", "", "", "", "", "", "", "", "", '1'}, "1", false},
  };
  for (const Case& c : cases) {
    // A hit here is on the last record, where the search ends without a question, so the script
    // needs nothing after the string's Enter.
    InProcessList list({{"zzz"}, c.record}, c.search + kEnter);
    run_command(search_records);
    std::string what = c.search + " in " + record_bytes(c.record).substr(0, 160);
    EXPECT_EQ(c.found ? 2 : 1, state.current_record) << what;
    EXPECT_EQ(c.found ? "" : "String Not Found", error_line()) << what;
  }
}

// The hits are records 1, 3, 4, 6 and 7, which makes four questions and four answers, since 7 is
// the last record. The search starts with record 5 current to show that the walk begins at record
// 1: from 5 on there would be only two hits, and answers would be left over.
TEST(Search, WalksAllHitsInOrderAndAsksNotAfterTheLast) {
  std::vector<Fields> records = {{"Smith"}, {"Baker"}, {"smithers"}, {"Jones", "Smitty"}, {"Cole"},
                                 {"x", "", "", "", "SMITHVILLE"}, {"x", "", "", "", "", "", "", "", "", "smi"}};
  InProcessList list(records, std::string("smi") + kEnter + "y\ry\ry\ry\r", 5);
  run_command(search_records);
  // Equal counts mean that every scripted key was read; a question left out would leave keys
  // behind.
  EXPECT_EQ(fake->key_count, fake->next_key);
  EXPECT_EQ(7, state.current_record);
  EXPECT_EQ("", error_line());
}

// The hits are records 1, 3 and 4, so at most two questions come. With "y" and then "N" the walk
// passes record 1 and stops at 3; two empty answers carry it to 4, where it ends unasked.
TEST(Search, EnterAloneGoesOnAndOnlyNStops) {
  std::vector<Fields> records = {{"Smith"}, {"Baker"}, {"Smithers"}, {"Smitty"}};
  struct Case {
    std::string answers;
    uint16_t current;
  } cases[] = {
      {"\r\r", 4},  {"n\r", 1}, {"N\r", 1},  {"y\rN\r", 3}, {" \rx\r", 4},
      {"Y\rn\r", 3},
  };
  for (const Case& c : cases) {
    InProcessList list(records, "sMiT\r" + c.answers);
    // A stale 'n' in the scratch buffer is no answer.
    record_buffer[0] = 'n';
    run_command(search_records);
    EXPECT_EQ(c.current, state.current_record) << c.answers;
    EXPECT_EQ(fake->key_count, fake->next_key) << c.answers;
  }
}

TEST(Search, LeavesTheStoredCaseAndTheStoreAsTheyWere) {
  std::vector<Fields> records = {{"Baker"}, {"McDonald", "ann", "", "12 elm st", "", "il", "", "", "March"}};
  InProcessList list(records, "mcd\r");
  // A copy of the whole store block, so that a changed byte anywhere in it shows, not just one in
  // the record that was found.
  std::string before(list.block.begin(), list.block.end());
  run_command(search_records);
  EXPECT_EQ(2, state.current_record);
  // The compare turned this name into MCDONALD in the working copy. It reads as stored again
  // because the record is unpacked afresh, once to show the hit and once more at the end of the
  // search.
  EXPECT_STREQ("McDonald", current.last_name);
  EXPECT_STREQ("ann", current.first_name);
  EXPECT_STREQ("12 elm st", current.address);
  EXPECT_STREQ("il", current.state);
  EXPECT_EQ(before, std::string(list.block.begin(), list.block.end()));
  EXPECT_EQ(0, state.modified);
}

// The walk goes through all three records and leaves the upper-cased Cole in the working copy.
// Only the unpacking at the end brings back record 2, where the search started.
TEST(Search, WithoutAHitTheCurrentRecordStays) {
  std::vector<Fields> records = {{"Baker"}, {"McDonald", "ann"}, {"Cole"}};
  InProcessList list(records, "zz\r", 2);
  run_command(search_records);
  EXPECT_EQ(2, state.current_record);
  EXPECT_STREQ("McDonald", current.last_name);
  EXPECT_STREQ("ann", current.first_name);
  EXPECT_EQ("String Not Found", error_line());
  EXPECT_EQ(1, fake->bells);
}

TEST(Search, EmptyListAndEmptyString) {
  {
    // With no records the loop body never runs, which counts as no hit, and the current record
    // number is put back as it was found.
    InProcessList list({}, "a\r");
    run_command(search_records);
    EXPECT_EQ("String Not Found", error_line());
    EXPECT_EQ(1, state.current_record);
  }
  {
    InProcessList list({{"Baker"}, {"Cole"}}, "\r", 2);
    // Differs from the stored "Cole" only in case: had the aborted search unpacked the record, the
    // name would read "Cole" again.
    std::strcpy(current.last_name, "COLE");  // anything the search must not touch
    run_command(search_records);
    EXPECT_EQ("Search Aborted", error_line());
    EXPECT_EQ(2, state.current_record);
    EXPECT_STREQ("COLE", current.last_name);
  }
}

// Through the whole program: each hit shows in the record window in its
// stored letter case, in list order.
TEST(SearchSession, ShowsEachHitInTurn) {
  std::vector<Fields> records = {{"Smith", "Ann"}, {"Baker"}, {"SMITHERS", "bo"}, {"Cole", "smitty"},
                                 {"Dale"},         {"Eve", "", "", "SMItten Rd"}, {"Fox", "", "", "", "smile"}};
  const char* shown[] = {"Smith, Ann ", "SMITHERS, bo ", "Cole, smitty ", "Eve", "Fox"};
  const uint16_t numbers[] = {1, 3, 4, 6, 7};
  // With `yes` answers the script runs out just after hit number yes + 1 is shown: 0 answers stop
  // at record 1, and 4 answers at record 7, the last one.
  for (int yes = 0; yes < 5; ++yes) {
    Session s;
    s.files["QUORBEL.DAT"] = data_file(records);
    s.keys = std::string(" s") + "smi" + kEnter;
    for (int i = 0; i < yes; ++i) s.keys += "y\r";
    SessionResult r = run_session(s);
    std::string name = shown[yes];
    EXPECT_EQ(name, r.at_script_end.row(11, 35, 34 + static_cast<int>(name.size()))) << yes;
    EXPECT_EQ(numbers[yes], r.state.current_record) << yes;
    EXPECT_TRUE(r.at_script_end.contains("Record: " + std::to_string(numbers[yes]))) << yes;
    // A question after every hit but the one on the last record.
    EXPECT_EQ(yes < 4, r.at_script_end.contains("Continue Search [y/n]? ")) << yes;
    // This record matches by its address, so the address row is where a lost letter case would
    // show.
    if (numbers[yes] == 6) {
      EXPECT_EQ("SMItten Rd", r.at_script_end.row(12, 35, 44));
    }
  }
}

// Both Smithers and Smith match, so only the "n" keeps record 2 current. The update that follows
// must then change that record: a new last name, and Enter alone for the ten other items.
TEST(SearchSession, NAtTheFirstHitLeavesItCurrentForUpdate) {
  Session s;
  s.files["QUORBEL.DAT"] = data_file({{"Baker"}, {"Smithers", "Ann"}, {"Smith", "Bo"}});
  s.keys = std::string(" s") + "smith" + kEnter + "n" + kEnter + "u" + "Changed" + kEnter +
           std::string(10, kEnter);
  SessionResult r = run_session(s);
  EXPECT_EQ(2, r.state.current_record);
  EXPECT_EQ("Changed, Ann", r.at_script_end.row(11, 35, 46)) << r.at_script_end.dump();
  // Three records and the header slot before them make four slots.
  ASSERT_EQ(4u * kRecordSize, r.files["QUORBEL.DAT"].size());
  // The saved list is sorted: Baker, Changed, Smith.
  EXPECT_EQ(std::string("Changed\0", 8), r.files["QUORBEL.DAT"].substr(2 * kRecordSize, 8));
}

TEST(SearchSession, NoHitKeepsTheRecordOnScreen) {
  Session s;
  s.files["QUORBEL.DAT"] = data_file({{"Baker", "Ann"}, {"Cole", "Bo"}});
  // The space ends the title screen and > moves to record 2, so that the missed search does not
  // start from the first record.
  s.keys = std::string(" >s") + "zz" + kEnter;
  SessionResult r = run_session(s);
  EXPECT_EQ(2, r.state.current_record);
  EXPECT_EQ("Cole, Bo ", r.at_script_end.row(11, 35, 43));
  EXPECT_EQ("String Not Found", r.at_script_end.row(6, 40, 55));
}
