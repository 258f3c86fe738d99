#include "commands/category_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/fakes/fake.h"
#include "tests/support/in_process.h"

namespace {

constexpr uint16_t kSlots = 4;
const HeaderFields kHeader{0, 0, 0, 0, 0, 0, {"Family", "Friends", "Longername", "Work", "", "", "", "Last"}};

// A store whose header image holds kHeader's names, loaded into the table
// the way the header panel does it; then the keys of the run.
struct Names {
  InProcessList list;
  explicit Names(const std::string& keys) : list({}, keys) {
    std::memcpy(slot(0), header_bytes(kHeader).data(), kRecordSize);
    state.current_record = 0;
    unpack_current_record();
    state.current_record = 1;
  }
  // The 10 name bytes of category k in the header image.
  std::string header_name(int k) const { return std::string(reinterpret_cast<const char*>(list.block.data()) + 10 + 10 * (k - 1), 10); }
};

std::string padded(const std::string& name) { return name + std::string(10 - name.size(), '\0'); }

}  // namespace

TEST(CategoryNames, Answers) {
  struct Case {
    std::string keys;
    int k;             // the category whose name is looked at
    std::string name;  // its name afterwards
    bool modified;
    std::string error;
  } cases[] = {
      {"\r", 3, "Longername", false, ""},
      {"9\r", 3, "Longername", false, "Category Number Out Of Range"},
      {"0\r", 3, "Longername", false, "Category Number Out Of Range"},
      {"a\r", 3, "Longername", false, "Category Number Out Of Range"},
      {" \r", 3, "Longername", false, "Category Number Out Of Range"},
      {"-\r", 3, "Longername", false, "Category Number Out Of Range"},
      {"3\r\r", 3, "Longername", false, ""},
      {"3\rABCDEFGHIJ\r", 3, "ABCDEFGHIJ", true, ""},
      {"3\rAb\r", 3, "Ab", true, ""},
      {"3\r \r", 3, " ", true, ""},
      {"1\rkin\r", 1, "kin", true, ""},
      {"8\rEnd of it\r", 8, "End of it", true, ""},
  };
  for (const Case& c : cases) {
    Names n(c.keys);
    try {
      change_category_name();
    } catch (const FakeProgramEnded&) {
      ADD_FAILURE() << "asked more than the keys answer: " << c.keys;
    }
    EXPECT_EQ(fake->key_count, fake->next_key) << c.keys;
    EXPECT_STREQ(c.name.c_str(), category_table.names[c.k - 1]) << c.keys;
    EXPECT_EQ(c.modified, state.modified == 1) << c.keys;
    EXPECT_EQ(c.error, error_line()) << c.keys;
    // The header image agrees with the table, 0-padded, no terminator when full.
    EXPECT_EQ(padded(c.name), n.header_name(c.k)) << c.keys;
    // The neighbours stay.
    if (c.k != 4) {
      EXPECT_EQ(padded("Work"), n.header_name(4)) << c.keys;
      EXPECT_STREQ("Work", category_table.names[3]) << c.keys;
    }
  }
}

TEST(CategoryNames, NewNameSurvivesUnpackingRecordZero) {
  Names n("3\rAb\r");
  change_category_name();
  state.current_record = 0;
  unpack_current_record();
  EXPECT_STREQ("Ab", category_table.names[2]);
  EXPECT_STREQ("Family", category_table.names[0]);
}

// Through the whole program.
TEST(CategoryNamesSession, PanelShowsTheNewNameWhole) {
  struct Case {
    std::string name;
    std::string line;  // row 11, columns 2 to 19
  } cases[] = {
      {"ABCDEFGHIJ", " 3 - ABCDEFGHIJ   "},
      {"Ab", " 3 - Ab           "},
  };
  for (const Case& c : cases) {
    Session s;
    s.files["QUORBEL.DAT"] = data_file({{"Baker"}}, kHeader);
    s.keys = " c3" + std::string(1, kEnter) + c.name + kEnter;
    SessionResult r = run_session(s);
    EXPECT_EQ(c.line, r.at_script_end.row(11, 2, 19)) << r.at_script_end.dump();
    EXPECT_EQ(std::string(c.name.size(), 'A'), r.at_script_end.attrs(11, 7, 6 + static_cast<int>(c.name.size())));
    EXPECT_STREQ(c.name.c_str(), r.categories.names[2]);
    EXPECT_EQ(1, r.state.modified);
  }
}

TEST(CategoryNamesSession, NamesReachTheHeaderAndComeBack) {
  Session s;
  s.files["QUORBEL.DAT"] = data_file({{"Baker"}}, kHeader);
  s.keys = std::string(" c3\rABCDEFGHIJ\rc1\rAb\r") + kEsc + "y\r";
  SessionResult r = run_session(s);
  const std::string& file = r.files["QUORBEL.DAT"];
  ASSERT_EQ(2u * kRecordSize, file.size());
  EXPECT_EQ(padded("Ab"), file.substr(10, 10));
  EXPECT_EQ(padded("Friends"), file.substr(20, 10));
  EXPECT_EQ("ABCDEFGHIJ", file.substr(30, 10));
  EXPECT_EQ(padded("Work"), file.substr(40, 10));
  EXPECT_EQ(padded("Last"), file.substr(80, 10));

  Session again;
  again.files["QUORBEL.DAT"] = file;
  again.keys = " ";
  SessionResult back = run_session(again);
  EXPECT_EQ(" 1 - Ab", back.at_script_end.row(9, 2, 8));
  EXPECT_EQ(" 3 - ABCDEFGHIJ", back.at_script_end.row(11, 2, 16));
}

// Removing the last record makes record 0 current, and showing it brings
// the header image's names back into the table.
TEST(CategoryNamesSession, NewNameSurvivesRemovingTheLastRecord) {
  Session s;
  s.files["QUORBEL.DAT"] = data_file({{"Baker"}}, kHeader);
  // The closed terminal at the script's end saves the changed list.
  s.keys = " c3\rNewname\rry\r";
  SessionResult r = run_session(s);
  EXPECT_EQ(0, r.state.record_count);
  EXPECT_EQ(" 3 - Newname", r.at_script_end.row(11, 2, 13)) << r.at_script_end.dump();
  EXPECT_STREQ("Newname", r.categories.names[2]);
  const std::string& file = r.files["QUORBEL.DAT"];
  ASSERT_EQ(1u * kRecordSize, file.size());
  EXPECT_EQ(padded("Newname"), file.substr(30, 10));
}
