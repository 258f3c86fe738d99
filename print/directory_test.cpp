#include "print/directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/fakes/fake.h"
#include "screen/windows.h"
#include "store/record.h"
#include "tests/support/print_helpers.h"

namespace {

const std::string kHeading = "    Quorbel by TELVO -- Directory Listing";

std::string footer(const std::string& number) { return std::string(32, ' ') + "- Page " + number + " -\f"; }
std::string footer(int page) { return footer((page < 10 ? "0" : "") + std::to_string(page)); }

// One printed row line: four blanks, then 75 columns holding the left text
// from column 0 and the right text from column 40, cut at column 75.
std::string row_line(const std::string& left, const std::string& right = "") {
  std::string line(75, ' ');
  line.replace(0, left.size(), left);
  line.replace(40, std::min<size_t>(right.size(), 35), right.substr(0, 35));
  return "    " + line;
}

// Three lines of a row of two entries that have only last names.
std::vector<std::string> name_row(const std::string& left, const std::string& right = "") {
  return {row_line(left, right), row_line(""), row_line("  ", right.empty() ? "" : "  "), ""};
}

std::vector<Fields> named(int count) {
  std::vector<Fields> records;
  for (int i = 1; i <= count; ++i) records.push_back({"N" + std::to_string(i)});
  return records;
}

std::vector<std::string> directory_of(const std::vector<Fields>& records, const std::string& keys = "a\r") {
  InProcessList list(records, keys);
  run_command(directory_command);
  EXPECT_EQ("Directory Finished", message_line()) << keys;
  EXPECT_EQ(fake->key_count, fake->next_key) << keys;
  return printer_lines(printed());
}

// The pages of entries N1..Nn as the printer must get them, built the long way.
std::vector<std::string> expected_pages(int entries) {
  std::vector<std::string> lines;
  int page = 0;
  size_t page_start = 0;
  for (int first = 1; first <= entries; first += 2) {
    if (lines.size() == page_start) {
      lines.push_back(kHeading);
      lines.push_back("");
    }
    std::string right = first + 1 <= entries ? "N" + std::to_string(first + 1) : "";
    for (const std::string& l : name_row("N" + std::to_string(first), right)) lines.push_back(l);
    if (lines.size() - page_start == 62) {
      lines.push_back(footer(++page));
      page_start = lines.size();
    }
  }
  while (lines.size() - page_start < 61) lines.push_back("");
  lines.push_back(footer(++page));
  return lines;
}

}  // namespace

TEST(Directory, EmptyListIsOnePageOfEmptyLinesAndFooter) {
  std::vector<std::string> lines = directory_of({});
  std::vector<std::string> page(61, "");
  page.push_back(footer("01"));
  EXPECT_EQ(page, lines);
  EXPECT_EQ(1, fake->print_jobs);
  EXPECT_STREQ("Quorbel Directory", fake->job_title);
  // Every line end is CR LF and the form feed is the job's last byte.
  std::string bytes = printed();
  EXPECT_EQ(61 * 2 + 32 + 12, bytes.size());
  EXPECT_EQ('\f', bytes.back());
}

TEST(Directory, PagesOfFifteenRows) {
  for (int entries : {1, 2, 29, 30, 31, 60, 61}) {
    std::vector<std::string> lines = directory_of(named(entries));
    EXPECT_EQ(expected_pages(entries), lines) << entries << " entries";
  }
}

// The shapes the page rule gives, spelled out for the cases at the edges.
TEST(Directory, FullPageEndsOnLine63AndTheLastOnLine62) {
  std::vector<std::string> lines = directory_of(named(31));
  ASSERT_EQ(63u + 62u, lines.size());
  EXPECT_EQ(kHeading, lines[0]);
  EXPECT_EQ(row_line("N29", "N30"), lines[58]);
  EXPECT_EQ(footer("01"), lines[62]);
  EXPECT_EQ(kHeading, lines[63]);
  EXPECT_EQ(row_line("N31"), lines[65]);
  EXPECT_EQ(footer("02"), lines[124]);

  for (int entries : {29, 30}) {
    lines = directory_of(named(entries));
    ASSERT_EQ(63u + 62u, lines.size()) << entries;
    EXPECT_EQ(footer("01"), lines[62]) << entries;
    // The closing page has neither heading nor entries.
    EXPECT_EQ(std::vector<std::string>(61, ""), std::vector<std::string>(lines.begin() + 63, lines.end() - 1));
    EXPECT_EQ(footer("02"), lines.back()) << entries;
  }
}

TEST(Directory, EntryLinesAndTheRightColumnCut) {
  const std::string forty = "1234567890123456789012345678901234567890";
  std::string long_first(20, 'F');
  std::string long_last(20, 'L');
  std::vector<Fields> records = {
      {"Smith", "John", "Quincy", forty, "Springfield", "IL", "62704"},
      {"Jones", "", "Lee", forty, "", "IL", "60601"},
      // 45 characters of name line on the left; the right one is shorter.
      {long_last, long_first, "Xavier", "", "Rome", "", "00100"},
      {"Ng"},
  };
  std::vector<std::string> lines = directory_of(records);
  ASSERT_LE(10u, lines.size());
  EXPECT_EQ(row_line("Smith, John Quincy", "Jones,  Lee"), lines[2]);
  EXPECT_EQ(row_line(forty, forty.substr(0, 35)), lines[3]);
  EXPECT_EQ(row_line("Springfield, IL  62704", "IL  60601"), lines[4]);
  EXPECT_EQ(79u, lines[3].size());
  // The right entry overwrites the left name from column 40; past its end
  // the left name's last characters stay.
  EXPECT_EQ(row_line(long_last + ", " + long_first + " X.", "Ng"), lines[6]);
  EXPECT_EQ("    " + long_last + ", " + std::string(18, 'F') + "Ng X." + std::string(30, ' '), lines[6]);
  EXPECT_EQ(row_line("Rome,   00100", "  "), lines[8]);
}

TEST(Directory, PageNumbersPastNinetyNine) {
  std::vector<std::string> lines = directory_of(named(99 * 30 + 1));
  std::vector<std::string> footers;
  for (const std::string& l : lines)
    if (!l.empty() && l.back() == '\f') footers.push_back(l);
  ASSERT_EQ(100u, footers.size());
  EXPECT_EQ(footer("01"), footers[0]);
  EXPECT_EQ(footer("09"), footers[8]);
  EXPECT_EQ(footer("10"), footers[9]);
  EXPECT_EQ(footer("99"), footers[98]);
  EXPECT_EQ(footer("100"), footers[99]);
  EXPECT_EQ(expected_pages(99 * 30 + 1), lines);
}

TEST(Directory, ByCategory) {
  std::vector<Fields> records = {{"One", "", "", "", "", "", "", "", "", "", 0x01},
                                 {"Two", "", "", "", "", "", "", "", "", "", 0x02},
                                 {"Three", "", "", "", "", "", "", "", "", "", 0x05}};
  std::vector<std::string> lines = directory_of(records, "C\r13\r");
  ASSERT_EQ(62u, lines.size());
  EXPECT_EQ(row_line("One", "Three"), lines[2]);
  // Without a digit 1 to 8 the whole list prints, as with `a`.
  for (const char* keys : {"c\r\r", "c\rx90\r"}) EXPECT_EQ(directory_of(records), directory_of(records, keys)) << keys;
  // Digits that match no record: no job at all, and still finished.
  lines = directory_of(records, "c\r8\r");
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(0, fake->print_jobs);
}

TEST(Directory, CurrentRecordIsBackOnEveryPath) {
  for (const char* keys : {"a\r", "c\r2\r", "c\r7\r", "x\r"}) {
    InProcessList list({{"One", "", "", "", "", "", "", "", "", "", 0x01}, {"Two"}, {"Three"}}, keys, 2);
    run_command(directory_command);
    EXPECT_EQ(2, state.current_record) << keys;
    EXPECT_STREQ("Two", current.last_name) << keys;
    EXPECT_EQ(0, state.modified) << keys;
  }
}

TEST(Directory, OtherAnswersAbortAndLeaveTheMessage) {
  for (const char* keys : {"x\r", "\r", "r\r"}) {
    InProcessList list({{"One"}}, keys);
    show_message("Before");
    run_command(directory_command);
    EXPECT_EQ(0, fake->print_jobs) << keys;
    EXPECT_EQ("Directory Print Aborted", error_line()) << keys;
    EXPECT_EQ("Before", message_line()) << keys;
  }
}

TEST(DirectorySession, FromTheCommandLoop) {
  Session s;
  s.files["QUORBEL.DAT"] = data_file({{"Al"}, {"Bo"}, {"Cy"}});
  s.keys = " d" + std::string("a") + kEnter;
  SessionResult r = run_session(s);
  EXPECT_EQ(1, r.print_jobs);
  EXPECT_EQ("Quorbel Directory", r.job_title);
  std::vector<std::string> lines = printer_lines(r.printed);
  ASSERT_EQ(62u, lines.size());
  EXPECT_EQ(row_line("Al", "Bo"), lines[2]);
  EXPECT_EQ(row_line("Cy"), lines[6]);
  EXPECT_EQ(1, r.state.current_record);
  EXPECT_TRUE(r.at_script_end.contains("Directory Finished"));
}
