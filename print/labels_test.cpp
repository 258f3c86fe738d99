/*
 * Runs the label command on small lists with scripted keys and compares the printed bytes, the
 * screen lines and the current record with fixed expectations. A case builds an InProcessList
 * first, calls labels_command through run_command, then reads the outcome from the shared fake and
 * state. Job counts are expected per case, so they rely on each new list starting from a fresh
 * count. The last test goes through a whole session instead.
 */
#include "print/labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/fake.h"
#include "store/record.h"
#include "tests/support/print_helpers.h"

namespace {

const std::string kTwenty = "LLLLLLLLLLLLLLLLLLLL";

std::string repeat(const std::string& s, int times) {
  std::string r;
  for (int i = 0; i < times; ++i) r += s;
  return r;
}

// The label of the one record in the list, printed with `r` and one copy.
std::string label_of(const Fields& record) {
  // Answers two questions: r for the current record, then 1 copy. The list is gone on return, yet
  // the caller still reads the job count from fake.
  InProcessList list({record}, std::string("r") + kEnter + "1" + kEnter);
  run_command(labels_command);
  EXPECT_EQ("Printing Finished.", message_line());
  return printed();
}

}  // namespace

// Each expected label has six line ends, even with all fields empty. The two blanks before the zip
// code stay as well, so the third line is never quite empty.
TEST(Labels, SixLinesWhateverIsEmpty) {
  struct Case {
    Fields record;
    std::string label;
  } cases[] = {
      {{"Smith", "John", "Quincy", "12 Elm St", "Springfield", "IL", "62704"},
       "Smith, John Quincy\r\n12 Elm St\r\nSpringfield, IL  62704\r\n\r\n\r\n\r\n"},
      // 20 + 10 + 5 = 35 letters keep the middle name; 36 shorten it.
      {{kTwenty, "FFFFFFFFFF", "Mmmmm"}, kTwenty + ", FFFFFFFFFF Mmmmm\r\n\r\n  \r\n\r\n\r\n\r\n"},
      {{kTwenty, "FFFFFFFFFF", "Mmmmmm"}, kTwenty + ", FFFFFFFFFF M.\r\n\r\n  \r\n\r\n\r\n\r\n"},
      // Long names without a middle name: nothing for it, no "."
      {{kTwenty, kTwenty}, kTwenty + ", " + kTwenty + " \r\n\r\n  \r\n\r\n\r\n\r\n"},
      {{"Smith"}, "Smith\r\n\r\n  \r\n\r\n\r\n\r\n"},
      {{"Smith", "Ann"}, "Smith, Ann \r\n\r\n  \r\n\r\n\r\n\r\n"},
      {{"Smith", "", "Lee"}, "Smith,  Lee\r\n\r\n  \r\n\r\n\r\n\r\n"},
      {{"", "", "Lee"}, ",  Lee\r\n\r\n  \r\n\r\n\r\n\r\n"},
      // The state only follows a city.
      {{"Smith", "", "", "1 Way", "", "IL", "62704"}, "Smith\r\n1 Way\r\n  62704\r\n\r\n\r\n\r\n"},
      {{"Smith", "", "", "", "Rome", "", "00123"}, "Smith\r\n\r\nRome,   00123\r\n\r\n\r\n\r\n"},
      {{"Smith", "", "", "", "Springfield", "IL", ""}, "Smith\r\n\r\nSpringfield, IL  \r\n\r\n\r\n\r\n"},
      {{}, "\r\n\r\n  \r\n\r\n\r\n\r\n"},
      // Full-width fields end at their width; phone, birthday and notes never print.
      {{"", "", "", repeat("A", 40), repeat("C", 20), "ST", "12345", "555-0100", "1990", "notes"},
       "\r\n" + repeat("A", 40) + "\r\n" + repeat("C", 20) + ", ST  12345\r\n\r\n\r\n\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.label, label_of(c.record)) << record_bytes(c.record).substr(0, 127);
    EXPECT_EQ(1, fake->print_jobs);
    EXPECT_STREQ("Quorbel Labels", fake->job_title);
  }
}

// A blank before the number is skipped, and a negative number lets the copy loop run no times.
// Enter alone leaves the R of the first answer in the buffer, which reads as 0. Record 2 of 3 is
// current, so a walk over the wrong records would print a neighbour's name.
TEST(Labels, CopiesOfTheCurrentRecord) {
  const std::string one = "Bo\r\n\r\n  \r\n\r\n\r\n\r\n";
  struct Case {
    std::string answer;
    int copies;
  } cases[] = {{"12", 12}, {"1", 1}, {" 3", 3}, {"0", 0}, {"-5", 0}, {"x", 0}, {"", 0}};
  for (const Case& c : cases) {
    InProcessList list({{"Al"}, {"Bo"}, {"Cy"}}, std::string("R") + kEnter + c.answer + kEnter, 2);
    run_command(labels_command);
    EXPECT_EQ(repeat(one, c.copies), printed()) << c.answer;
    // All copies go into one job; with none, nothing is written to the stream and no job appears.
    EXPECT_EQ(c.copies > 0 ? 1 : 0, fake->print_jobs) << c.answer;
    EXPECT_EQ("Printing Finished.", message_line()) << c.answer;
    EXPECT_EQ("", error_line()) << c.answer;
    EXPECT_EQ(2, state.current_record);
    EXPECT_STREQ("Bo", current.last_name);
  }
}

// Digits 1 and 3 select 0x01 and 0x04, so "13" takes One, Three and Four; Three (0x05) is in both
// yet prints once. A selection without a valid digit matches no record here, while the directory
// then prints its whole list.
TEST(Labels, AllAndByCategoryInRecordOrder) {
  std::vector<Fields> records = {{"One", "", "", "", "", "", "", "", "", "", 0x01},
                                 {"Two", "", "", "", "", "", "", "", "", "", 0x02},
                                 {"Three", "", "", "", "", "", "", "", "", "", 0x05},
                                 {"Four", "", "", "", "", "", "", "", "", "", 0x04},
                                 {"Five", "", "", "", "", "", "", "", "", "", 0x00}};
  auto label = [](const std::string& name) { return name + "\r\n\r\n  \r\n\r\n\r\n\r\n"; };
  struct Case {
    std::string keys;
    std::string labels;
  } cases[] = {
      {std::string("a") + kEnter, label("One") + label("Two") + label("Three") + label("Four") + label("Five")},
      {std::string("C") + kEnter + "13" + kEnter, label("One") + label("Three") + label("Four")},
      {std::string("c") + kEnter + "x2 2" + kEnter, label("Two")},
      {std::string("c") + kEnter + "9" + kEnter, ""},
      {std::string("c") + kEnter + kEnter, ""},
  };
  for (const Case& c : cases) {
    InProcessList list(records, c.keys, 4);
    run_command(labels_command);
    EXPECT_EQ(c.labels, printed()) << c.keys;
    EXPECT_EQ(fake->key_count, fake->next_key) << c.keys;
    EXPECT_EQ("Printing Finished.", message_line()) << c.keys;
    // The walk moves current_record, so starting at 4 shows that it is put back and the working
    // copy unpacked again.
    EXPECT_EQ(4, state.current_record) << c.keys;
    EXPECT_STREQ("Four", current.last_name) << c.keys;
    EXPECT_EQ(0, state.modified);
  }
}

TEST(Labels, EmptyListPrintsNothingAndFinishes) {
  for (const char* answer : {"a", "c"}) {
    // The 1 answers the category question after c; after a nothing asks for it, so this test does
    // not require that all keys are read.
    InProcessList list({}, std::string(answer) + kEnter + "1" + kEnter);
    run_command(labels_command);
    EXPECT_EQ(0, fake->print_jobs) << answer;
    EXPECT_EQ("Printing Finished.", message_line()) << answer;
    EXPECT_EQ(1, state.current_record);
  }
}

// An abort only skips the walk: the stream is still closed, and the closing message appears beside
// the error.
TEST(Labels, OtherAnswersAbort) {
  for (const std::string& answer : {std::string("x"), std::string(""), std::string(" ")}) {
    InProcessList list({{"Al"}}, answer + kEnter);
    run_command(labels_command);
    EXPECT_EQ(0, fake->print_jobs) << answer;
    EXPECT_EQ("Directory List Aborted", error_line()) << answer;
    EXPECT_EQ("Printing Finished.", message_line()) << answer;
  }
}

// The whole program: `l` reaches the labels, and the job the printer.
TEST(LabelsSession, FromTheCommandLoop) {
  Session s;
  s.files["QUORBEL.DAT"] = data_file({{"Bo", "", "", "1 Way", "Rome", "IT", "00100"}, {"Al"}});
  s.keys = std::string(" l") + "r" + kEnter + "2" + kEnter;
  SessionResult r = run_session(s);
  // Bo, the first record, is current at the start, so r with 2 prints Bo twice and Al not at all.
  const std::string label = "Bo\r\n1 Way\r\nRome, IT  00100\r\n\r\n\r\n\r\n";
  EXPECT_EQ(1, r.print_jobs);
  EXPECT_EQ("Quorbel Labels", r.job_title);
  EXPECT_EQ(label + label, r.printed);
  EXPECT_EQ(1, r.state.current_record);
  EXPECT_TRUE(r.at_script_end.contains("Printing Finished."));
}
