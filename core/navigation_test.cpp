#include "core/navigation.h"

#include <gtest/gtest.h>

#include "tests/support/session.h"

namespace {

std::string list_of(int n) {
  std::vector<Fields> records;
  for (int k = 1; k <= n; ++k) records.push_back(Fields{"Rec" + std::to_string(k)});
  return data_file(records);
}

SessionResult browse(int records, const std::string& keys) {
  Session s;
  if (records >= 0) s.files["QUORBEL.DAT"] = list_of(records);
  s.keys = " " + keys;  // past the title screen
  return run_session(s);
}

std::string title_of(int k) { return "[ Record: " + std::to_string(k) + " ]"; }

TEST(Navigation, StepsAndViews) {
  struct Case {
    int records;
    std::string keys;
    int shown;  // the record on display afterwards
    bool out_of_range;
  } cases[] = {
      {5, ">", 2, false},          {5, ">>>>", 5, false},    {5, ">>>>>", 1, false},  // from the last to the first
      {5, "<", 5, false},                                                             // from the first to the last
      {5, "<<", 4, false},         {5, "><", 1, false},      {1, ">", 1, false},         {1, "<", 1, false},
      {5, kF4 + kF4, 3, false},  // F4 and F2 arrive as > and <
      {5, kF2, 5, false},          {12, "v3\r", 3, false},   {12, "V12\r", 12, false},   {12, "v12x\r", 12, false},
      {12, "v 7\r", 7, false},     {12, "v\t7\r", 7, false}, {12, "v0\r", 1, true},      {12, "v-3\r", 1, true},
      {12, "vabc\r", 1, true},     {12, "v13\r", 1, true},   {12, "v00012\r", 1, false},  // four characters at most:
                                                                                          // 0001
      {12, "v3\rv99\r>", 4, true},  // out of range keeps the record; > goes on from it
      {12, "v\r", 1, false},        // an empty answer does nothing
  };
  for (const Case& c : cases) {
    SessionResult r = browse(c.records, c.keys);
    std::string what = std::to_string(c.records) + " records, keys " + c.keys;
    EXPECT_EQ(c.shown, r.state.current_record) << what;
    EXPECT_TRUE(r.at_script_end.row(9, 24, 75).find(title_of(c.shown)) != std::string::npos) << what;
    EXPECT_EQ("Rec" + std::to_string(c.shown) + " ",
              r.at_script_end.row(11, 35, 35 + 3 + std::to_string(c.shown).size()))
        << what;
    bool error_shown = r.at_script_end.row(6, 40, 69).find("Record Number Out Of Range") != std::string::npos;
    // the error stands until the next key
    EXPECT_EQ(c.out_of_range && c.keys.back() == '\r', error_shown) << what;
    EXPECT_EQ(0, r.state.modified) << what;
  }
}

TEST(Navigation, AnEmptyListStaysAsItIs) {
  SessionResult quiet = browse(-1, "");
  for (const std::string keys : {">", "<", "><<>"}) {
    SessionResult r = browse(-1, keys);
    EXPECT_EQ(1, r.state.current_record) << keys;
    EXPECT_EQ(0, r.bells) << keys;
    // all as it was, but the message and error lines, which the key blanked
    for (int row = 0; row < kScreenRows; ++row) {
      if (row == 5 || row == 6) continue;
      EXPECT_EQ(quiet.at_script_end.row(row), r.at_script_end.row(row)) << keys << " row " << row;
      EXPECT_EQ(quiet.at_script_end.attrs(row), r.at_script_end.attrs(row)) << keys << " row " << row;
    }
  }
  SessionResult r = browse(-1, "v1\r");
  EXPECT_EQ(std::string("Record Number Out Of Range"), r.at_script_end.row(6, 40, 65));
  EXPECT_EQ(1, r.bells);
}

// A record shown after one with longer fields is redrawn whole, with its
// own categories highlighted.
TEST(Navigation, RedrawsTheRecordAndItsCategories) {
  Session s;
  s.files["QUORBEL.DAT"] =
      data_file({{"Longname", "First", "Middle", std::string(40, 'A'), "", "", "", "", "", std::string(40, 'N'), 0x01},
                 {"B", "", "", "", "", "", "", "", "", "", 0x80}},
                {0, 0, 0, 0, 0, 0, {"One", "", "", "", "", "", "", "Eight"}});
  s.keys = " >";
  SessionResult r = run_session(s);
  const Screen& sc = r.at_script_end;
  EXPECT_EQ("B" + std::string(39, ' '), sc.row(11, 35, 74));
  EXPECT_EQ(std::string(40, ' '), sc.row(12, 35, 74));
  EXPECT_EQ(std::string(40, ' '), sc.row(16, 35, 74));
  EXPECT_EQ("33333AAA", sc.attrs(9, 2, 9));
  EXPECT_EQ("33333RRRRR", sc.attrs(16, 2, 11));
}

}  // namespace
