// The pages' texts, made from the records in the store. The drawing itself
// is read back from the real binary's PDFs (pages/tests/).
#include "sheets/page_build.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/record.h"
#include "tests/support/in_process.h"

namespace {

const Sheet& avery_5160() {
  for (const Sheet& s : builtin_sheets()) {
    if (s.name == "avery-5160") return s;
  }
  throw std::runtime_error("no avery-5160");
}

const std::vector<Fields> kPeople = {
    {"M\x81ller", "Ann", "", "1 Way", "Rome", "GA", "30161"},
    {"Smith", "John", "Quincy", "12 Elm St", "", "IL", "62704"},
};

// The texts of each record, as the lines the module gets.
std::vector<std::string> record_lines(const PageBuild& build) {
  std::vector<std::string> lines;
  for (const PageText& t : build.texts) {
    if (t.record == 0) continue;
    for (uint32_t k = 0; k < t.line_count; ++k) lines.push_back(build.lines[t.first_line + k]);
  }
  return lines;
}

}  // namespace

TEST(PageBuild, EachBlockHasItsLinesInUtf8) {
  InProcessList list(kPeople, "");
  LabelRun run;
  run.sheet = avery_5160();
  Paper paper = Paper::Letter;
  EnvelopeSize envelope = envelope_sizes()[0];
  struct Case {
    const char* what;
    PageBuild build;
    std::vector<std::string> lines;
  } cases[] = {
      {"labels",
       label_pages(run, {2, 1}),
       {"Smith, John Quincy", "12 Elm St", "62704", "M\xc3\xbcller, Ann", "1 Way", "Rome, GA 30161"}},
      {"envelopes",
       envelope_pages(envelope, {}, {1, 2}),
       {"Ann M\xc3\xbcller", "1 Way", "Rome, GA 30161", "John Quincy Smith", "12 Elm St", "62704"}},
      {"directory",
       directory_pages(paper, {1, 2}),
       {"M\xc3\xbcller, Ann", "1 Way", "Rome, GA 30161", "Smith, John Quincy", "12 Elm St", "IL 62704"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.lines, record_lines(c.build)) << c.what;
  EXPECT_EQ((std::vector<std::string>{"John Quincy Smith", "12 Elm St", "62704"}), natural_address(2));
}

// The command-line jobs have no record on display: making pages leaves the
// working copy and the current record as they were.
TEST(PageBuild, LeavesTheCurrentRecordAlone) {
  InProcessList list(kPeople, "", 2);
  std::strcpy(current.last_name, "Working");
  LabelRun run;
  run.sheet = avery_5160();
  label_pages(run, {1, 1, 2});
  envelope_pages(envelope_sizes()[0], natural_address(1), {1, 2});
  directory_pages(Paper::A4, {1, 2});
  EXPECT_EQ(2, state.current_record);
  EXPECT_STREQ("Working", current.last_name);
  EXPECT_STREQ("John", current.first_name);
}
