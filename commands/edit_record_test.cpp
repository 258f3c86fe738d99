/*
 * Runs the input and update commands inside the whole program, with scripted keys in place of a
 * user. Each test fills a Session with an optional list file and the keys, hands it to
 * run_session(), and then checks the final state, the screen at the end of the script and the
 * bytes of the files. The scripts need no quit command, since a changed list is saved when the
 * keys run out. An unchanged list is not saved, which shows as the original file alone, byte for
 * byte.
 */
#include "commands/edit_record.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/session.h"

namespace {

// Each answer typed and ended with Enter.
std::string answers(const std::vector<std::string>& typed) {
  // An empty string becomes a bare Enter, which is how a test leaves a question unanswered.
  std::string keys;
  for (const std::string& t : typed) keys += t + kEnter;
  return keys;
}

// State and zip code fill their fields, so no 0 stands between "IL" and "62704". The mask 0x05 is
// categories 1 and 3.
const Fields kSmith{"Smith",       "John",     "Quincy",     "12 Elm St", "Springfield", "IL",
                    "62704",       "555-0100", "March 3",    "old notes", 0x05};

}  // namespace

TEST(Input, FieldsGoIntoTheRecordByteForByte) {
  Session s;
  // A 20-character last name has no terminator and the first name follows
  // it intact; empty answers leave their fields all zero.
  s.keys = kTitleKey + "i" +
           answers({"ABCDEFGHIJKLMNOPQRST", "Al", "", "1 Way", "", "NY", "12345", "", "", "x", "1188"});
  SessionResult r = run_session(s);
  EXPECT_EQ(1, r.state.record_count);
  EXPECT_EQ(1, r.state.current_record);
  EXPECT_EQ(1, r.state.modified);
  // The expected record is laid out by hand: last name at 0, first name at 20, address at 60,
  // state at 120 with the zip code right behind it at 122, notes at 150 and the category mask at
  // 190. The bytes left alone must be 0.
  std::string record(kRecordSize, '\0');
  record.replace(0, 22, "ABCDEFGHIJKLMNOPQRSTAl");
  record.replace(60, 5, "1 Way");
  record.replace(120, 7, "NY12345");
  record.replace(150, 1, "x");
  // Categories 1 and 8 are bits 0 and 7; typing each digit twice in "1188" changes nothing.
  record[190] = '\x81';
  EXPECT_EQ(saved_blocks({record}), r.files["QUORBEL.DAT"]);
}

// A digit d from 1 to 8 sets bit d - 1, so " 3" gives 0x04. Other characters, 0 and 9 among them,
// are passed over, and an answer made only of these still adds the record, in no category.
TEST(Input, CategoryAnswers) {
  struct Case {
    const char* typed;
    uint8_t mask;
  } cases[] = {{"1188", 0x81}, {"9x0", 0}, {" 3", 0x04}, {"0", 0}, {"87654321", 0xFF}, {"", 0}};
  for (const Case& c : cases) {
    Session s;
    // The first of the ten Enters ends the last name and the other nine skip First Name to Notes,
    // so the typed text lands in Categories.
    s.keys = kTitleKey + "iLee" + std::string(10, kEnter) + c.typed + kEnter;
    SessionResult r = run_session(s);
    Fields f{"Lee"};
    f.categories = c.mask;
    EXPECT_EQ(saved_blocks({record_bytes(f)}), r.files["QUORBEL.DAT"]) << c.typed;
  }
}

TEST(Input, AppendsAfterTheLastRecordAndMakesItCurrent) {
  Session s;
  s.files["QUORBEL.DAT"] = data_file({{"Zimmer"}, {"Baker"}});
  std::string keys = kTitleKey;
  // Eleven Enters: one ends the last name, ten leave the other questions empty.
  for (const char* name : {"Young", "Adams", "Moore"}) keys += "i" + std::string(name) + std::string(11, kEnter);
  // The last prompt's field, then the next command's list.
  s.keys = keys + "i";
  SessionResult r = run_session(s);
  EXPECT_EQ(5, r.state.record_count);
  // The list is out of order from the start and stays so: new records take numbers 3, 4 and 5
  // instead of being sorted in.
  EXPECT_EQ(5, r.state.current_record);
  EXPECT_EQ("Moore", r.at_script_end.row(11, 35, 39));
  EXPECT_TRUE(r.at_script_end.contains("Record: 5"));
  // The prompt takes 11 columns and the empty field one cell for each of the 20 characters a last
  // name can have, which makes columns 26 to 56.
  EXPECT_EQ("Last Name> " + std::string(20, '\xB1'), r.at_script_end.row(21, 26, 56));
  EXPECT_EQ(std::string(11, '3') + std::string(20, 'E'), r.at_script_end.attrs(21, 26, 56));
}

TEST(Input, EmptyLastNameAddsNothingAndAsksNoMore) {
  Session s;
  s.files["QUORBEL.DAT"] = data_file({kSmith});
  s.keys = kTitleKey + "i" + kEnter;
  SessionResult r = run_session(s);
  EXPECT_EQ(1, r.state.record_count);
  EXPECT_EQ(1, r.state.current_record);
  EXPECT_EQ(0, r.state.modified);
  EXPECT_EQ("Commands: ", r.at_script_end.row(21, 26, 35));
  EXPECT_EQ(data_file({kSmith}), r.files["QUORBEL.DAT"]);
  // A save would have left more files beside the list, so a single one shows that none took place.
  EXPECT_EQ(1u, r.files.size());
}

TEST(Input, FullStoreSaysMemoryFullAndAsksNothing) {
  Session s;
  // That block has two slots, and slot 0 belongs to the header image. With one record loaded, 1 +
  // 1 reaches the capacity and the command stops before its first question.
  s.setup = [](FakePlatform* f) { f->largest_block = 24; };  // room for one record
  s.files["QUORBEL.DAT"] = data_file({kSmith});
  s.keys = kTitleKey + "i";
  SessionResult r = run_session(s);
  EXPECT_EQ("Memory Full", error_line(r.at_script_end));
  EXPECT_EQ(1, r.bells);
  EXPECT_EQ("Commands: ", r.at_script_end.row(21, 26, 35));
  EXPECT_EQ(1, r.state.record_count);
  EXPECT_EQ(0, r.state.modified);
}

TEST(Update, EmptyAnswersKeepFieldsAndTypedCategoriesReplaceTheSet) {
  struct Case {
    std::vector<std::string> typed;
    std::string record;
  };
  std::string shorter = record_bytes(kSmith);
  shorter.replace(0, 3, std::string("Li\0", 3));  // the old "th" stays behind the 0
  // Two characters fill the state field, so no 0 is written and the zip code behind it stays
  // whole.
  shorter.replace(120, 2, "NY");
  shorter.replace(150, 40, std::string(40, 'n'));
  std::string full = record_bytes(kSmith);
  full.replace(0, 20, "ABCDEFGHIJKLMNOPQRST");
  full[190] = 0;  // no digit 1 to 8: out of every category
  std::string recategorised = record_bytes(kSmith);
  // The typed set replaces the old one and is not added to it: 0x05 becomes 0x80, not 0x85.
  recategorised[190] = '\x80';
  Case cases[] = {
      {{"Li", "", "", "", "", "NY", "", "", "", std::string(40, 'n'), ""}, shorter},
      {{"ABCDEFGHIJKLMNOPQRST", "", "", "", "", "", "", "", "", "", "0"}, full},
      {{"", "", "", "", "", "", "", "", "", "", "88"}, recategorised},
  };
  for (const Case& c : cases) {
    Session s;
    s.files["QUORBEL.DAT"] = data_file({kSmith});
    s.keys = kTitleKey + "u" + answers(c.typed);
    SessionResult r = run_session(s);
    EXPECT_EQ(1, r.state.modified) << c.typed[0];
    EXPECT_EQ(1, r.state.current_record);
    EXPECT_EQ(saved_blocks({c.record}), r.files["QUORBEL.DAT"]) << c.typed[0];
  }
}

// "Li" and its 0 overwrite the first three bytes of "Johnson" and leave "nson" behind them. The
// window must stop at the 0 and blank the rest, and the changed record must stay number 1.
TEST(Update, ShortNameShowsAloneAndTheRecordKeepsItsPlace) {
  Session s;
  s.files["QUORBEL.DAT"] = data_file({{"Johnson"}, {"Carter"}});
  s.keys = kTitleKey + "uLi" + std::string(11, kEnter);
  SessionResult r = run_session(s);
  EXPECT_EQ(1, r.state.current_record);
  EXPECT_EQ(2, r.state.record_count);
  EXPECT_EQ("Li        ", r.at_script_end.row(11, 35, 44)) << r.at_script_end.dump();
  EXPECT_TRUE(r.at_script_end.contains("Record: 1"));
}

// Update counts the answered questions and returns at zero before it marks the list as modified,
// so walking through all eleven prompts causes no save.
TEST(Update, ElevenEmptyAnswersChangeNothing) {
  Session s;
  s.files["QUORBEL.DAT"] = data_file({kSmith});
  s.keys = kTitleKey + "u" + std::string(11, kEnter);
  SessionResult r = run_session(s);
  EXPECT_EQ(0, r.state.modified);
  EXPECT_EQ(data_file({kSmith}), r.files["QUORBEL.DAT"]);
  EXPECT_EQ(1u, r.files.size());
}

// With no record to change, the command returns before the first prompt, and the command list is
// still on the screen.
TEST(Update, EmptyListAsksNothing) {
  Session s;
  s.keys = kTitleKey + "u";
  SessionResult r = run_session(s);
  EXPECT_EQ("Commands: ", r.at_script_end.row(21, 26, 35));
  EXPECT_EQ(0, r.state.modified);
  EXPECT_TRUE(r.files.empty());
}
