/*
 * Plays scripted keys to the whole program on a fake platform and checks what is left behind: the
 * screen, the state, the bells, the files and the exit status. The scripts begin with kTitleKey,
 * which gets past the title screen. The cases go from the start-up checks through the command loop
 * to quitting, and end with floods of arbitrary bytes, where little more than a normal end is
 * asked.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "tests/support/session.h"

TEST(StartUp, FailedChecksWriteTheirMessageAndEnd) {
  struct Case {
    void (*setup)(FakePlatform*);
    const char* message;
  } cases[] = {
      {[](FakePlatform* f) { f->os_major = 1; }, "Sorry, but this program requires at least DOS 2.00\n\n"},
      {[](FakePlatform* f) { f->keep_memory_ok = false; }, "ERROR -- Can't reallocate memory.\n\n"},
      {[](FakePlatform* f) { f->allocation_fails = true; }, "ERROR -- Can't allocate memory.\n\n"},
      // Eleven paragraphs cannot hold even the header slot.
      {[](FakePlatform* f) { f->largest_block = 11; }, "ERROR -- Can't allocate memory.\n\n"},
  };
  for (const Case& c : cases) {
    Session s;
    s.setup = c.setup;
    s.keys = kTitleKey;
    SessionResult r = run_session(s);
    EXPECT_TRUE(r.exited) << c.message;
    EXPECT_EQ(0, r.exit_status);
    // Written before the terminal is taken over: plain standard output.
    EXPECT_EQ(c.message, r.standard_output);
    EXPECT_FALSE(r.terminal_restored);
    EXPECT_TRUE(r.files.empty());
  }
}

// Capacity is the block divided by 12 paragraphs, rounded down: 40960 gives 3413, 24 gives 2 and
// 23 gives 1. One of these slots is the header's, so 24 paragraphs leave room for a single record.
TEST(StartUp, CapacityFollowsTheBlockObtained) {
  struct Case {
    void (*setup)(FakePlatform*);
    uint16_t paragraphs, capacity;
  } cases[] = {
      {nullptr, 40960, 3413},
      {[](FakePlatform* f) { f->largest_block = 24; }, 24, 2},
      {[](FakePlatform* f) { f->largest_block = 23; }, 23, 1},
  };
  for (const Case& c : cases) {
    Session s;
    s.setup = c.setup;
    s.keys = kTitleKey;
    SessionResult r = run_session(s);
    EXPECT_EQ(c.paragraphs, r.state.store_paragraphs);
    EXPECT_EQ(c.capacity, r.state.capacity);
    EXPECT_EQ(1, r.state.current_record);
    EXPECT_EQ(0, r.state.record_count);
  }
}

TEST(CommandLoop, FramesCountAndCommandList) {
  Session s;
  s.keys = kTitleKey;
  SessionResult r = run_session(s);
  const Screen& m = r.at_script_end;
  EXPECT_EQ("\xDA\xC4[ Memory ]", m.row(0, 0, 11));
  // One hex digit stands for the colour of one cell: 0 to 3 are frame in brown (6), 4 to 9 the
  // word Memory in light magenta (D), and the frame goes on from 10.
  EXPECT_EQ("6666DDDDDD666666", m.attrs(0, 0, 15));
  EXPECT_EQ("\xDA\xC4[ Categories ]", m.row(7, 0, 15));
  EXPECT_EQ("3333CCCCCCCCCC33", m.attrs(7, 0, 15));
  EXPECT_EQ("\xDA\xC4[ Input ]", m.row(19, 24, 34));
  EXPECT_EQ("5555FFFFF55", m.attrs(19, 24, 34));
  EXPECT_EQ("\xC0", m.row(22, 24, 24));
  EXPECT_EQ("\xD9", m.row(22, 75, 75));
  EXPECT_EQ("Records     : 0000", m.row(2, 26, 43));
  EXPECT_EQ(std::string(14, '2') + "EEEE", m.attrs(2, 26, 43));
  EXPECT_EQ("Commands: C, D, H, I, L, R, S, U, V, <, >", m.row(21, 26, 66));
  EXPECT_EQ(std::string(10, 'D') + std::string(31, 'E'), m.attrs(21, 26, 66));
  EXPECT_FALSE(m.cursor_visible);
}

// Without colour several roles fall together: the brown frame becomes 7, while light magenta and
// yellow both become F, so the prompt and the command list look alike.
TEST(CommandLoop, MonochromeDisplayUsesGreyAndWhite) {
  Session s;
  s.setup = [](FakePlatform* f) { f->colour = false; };
  s.keys = kTitleKey;
  SessionResult r = run_session(s);
  EXPECT_EQ("7777FFFFFF77", r.at_script_end.attrs(0, 0, 11));
  EXPECT_EQ(std::string(10, 'F') + std::string(31, 'F'), r.at_script_end.attrs(21, 26, 66));
}

TEST(CommandLoop, KeysWithoutACommandAreUnknown) {
  Session s;
  // Nine bytes from the literal, a zero and q make eleven keys with one bell each. The length 9 is
  // given so that the string does not depend on a terminator.
  s.keys = kTitleKey + std::string("x1\x03Z\x80\xff\t\r\n", 9) + std::string(1, '\0') + "q";
  SessionResult r = run_session(s);
  EXPECT_EQ("Unknown Command", error_line(r.at_script_end));
  EXPECT_EQ(11, r.bells);
  EXPECT_EQ(0, r.state.modified);
}

TEST(CommandLoop, ScanCodeIsDispatchedAfterItsZero) {
  Session s;
  s.keys = kTitleKey + kUp;  // 0, then 0x48: the code of H
  SessionResult r = run_session(s);
  // The bell is for the zero, which no command owns; 0x48 is then folded to h and opens the help.
  EXPECT_EQ(1, r.bells);
  EXPECT_TRUE(r.at_script_end.contains("[ Help ]"));
}

TEST(CommandLoop, CapitalLettersActLikeSmallOnes) {
  Session s;
  s.keys = kTitleKey + "V";
  SessionResult r = run_session(s);
  // The prompt fills columns 26 to 41; the four shaded cells after it match the limit of 4 given
  // to edit_line.
  EXPECT_EQ("Record Number ? \xB1\xB1\xB1\xB1", r.at_script_end.row(21, 26, 45));
  EXPECT_EQ(0, r.bells);
}

TEST(Quit, DeclinedAnswersReturnToTheLoop) {
  for (std::string answer : {"n", "N", "x", ""}) {
    Session s;
    s.keys = kTitleKey + kEsc + answer + kEnter;
    SessionResult r = run_session(s);
    EXPECT_EQ("Commands: ", r.at_script_end.row(21, 26, 35)) << answer;
    EXPECT_EQ(std::string(49, ' '), r.at_script_end.row(20, 26, 74));
  }
}

TEST(Quit, YesEndsWithAllDone) {
  for (std::string answer : {"y", "Y"}) {
    Session s;
    s.keys = kTitleKey + kEsc + answer + kEnter + "ignored";
    SessionResult r = run_session(s);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(0, r.exit_status);
    EXPECT_EQ("All done!", r.at_exit.row(0, 0, 8));
    EXPECT_EQ("222222222", r.at_exit.attrs(0, 0, 8));
    EXPECT_EQ(std::string(80, ' '), r.at_exit.row(1));
    EXPECT_EQ(2, r.at_exit.cursor_row);
    EXPECT_EQ(0, r.at_exit.cursor_column);
    EXPECT_TRUE(r.at_exit.cursor_visible);
    EXPECT_TRUE(r.terminal_restored);
    EXPECT_EQ("All done!\n\n", r.farewell);
    // Nothing was changed, so quitting must not create a list.
    EXPECT_TRUE(r.files.empty());
  }
}

namespace {

// The error lines that expect_sound accepts. A message missing here fails the run, so a new one
// that these keys can raise has to be added.
const std::set<std::string> kErrors = {
    "",
    "Unknown Command",
    "Illegal Character",
    "No Characters To Delete",
    "Record Number Out Of Range",
    "Memory Full",
    "Search Aborted",
    "String Not Found",
    "Category Number Out Of Range",
    "Printer Not Ready",
    "Directory List Aborted",
    "Directory Print Aborted",
    "Not Enough Disk Space",
};

// A run that survives the keys and ends through the program's own end.
void expect_sound(const SessionResult& r, const std::string& what) {
  // False when a signal ended the process, so a crash is told apart from an ordinary exit.
  EXPECT_TRUE(WIFEXITED(r.raw_status)) << what;
  EXPECT_EQ(0, r.exit_status) << what;
  EXPECT_TRUE(r.exited) << what;
  EXPECT_EQ(1, kErrors.count(error_line(r.at_script_end))) << what << ": " << error_line(r.at_script_end);
}

}  // namespace

TEST(Keys, EveryByteAtTheCommandLoop) {
  Fields f{"Smith", "John", "Quincy", "12 Elm St", "Springfield", "IL", "62704", "555-0100", "March 3", "x", 0x81};
  for (int b = 0; b < 256; ++b) {
    // A new session for each byte, so that nothing one key leaves behind can affect the next.
    Session s;
    s.files["QUORBEL.DAT"] = data_file({f, f});
    // Enough Enters to answer whatever the key asked.
    s.keys = kTitleKey + std::string(1, static_cast<char>(b)) + std::string(14, kEnter);
    SessionResult r = run_session(s);
    expect_sound(r, "byte " + std::to_string(b));
  }
}

TEST(Keys, EveryByteAtTheEditor) {
  std::string all;
  // Byte 13 is Enter and would end the answer early, sending the rest to the command loop; it is
  // added once, at the end.
  for (int b = 0; b < 256; ++b)
    if (b != 13) all += static_cast<char>(b);
  Session s;
  s.keys = kTitleKey + "v" + all + kEnter;
  SessionResult r = run_session(s);
  expect_sound(r, "editor");
  EXPECT_EQ(0, r.state.modified);
}

TEST(Keys, RandomScripts) {
  // The fixed seed repeats the same scripts with the same standard library. The generator runs on
  // from one script to the next, so changing the length of 3000 alters all the scripts after the
  // first as well.
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int run = 0; run < 12; ++run) {
    Session s;
    s.files["QUORBEL.DAT"] = data_file({{"Baker", "Ann"}, {"adams"}, {"Zimmer", "", "Lee"}});
    s.keys = kTitleKey;
    for (int i = 0; i < 3000; ++i) s.keys += static_cast<char>(byte(random));
    SessionResult r = run_session(s);
    EXPECT_TRUE(WIFEXITED(r.raw_status)) << "run " << run;
    EXPECT_EQ(0, r.exit_status) << "run " << run;
  }
}
