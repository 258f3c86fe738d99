#include "core/quit.h"

#include <algorithm>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/session.h"

namespace {

const std::string kQuit = std::string(1, kEsc) + "y" + kEnter;

std::string input(const std::string& last_name) { return "i" + last_name + std::string(11, kEnter); }

void expect_all_done(const SessionResult& r, const std::string& what) {
  EXPECT_TRUE(r.exited) << what;
  EXPECT_EQ(0, r.exit_status) << what;
  EXPECT_EQ("All done!", r.at_exit.row(0, 0, 8)) << what;
  EXPECT_TRUE(r.terminal_restored) << what;
}

using Files = std::map<std::string, std::string>;

const std::vector<Fields> kOld = {{"Zimmer", "Zack"}, {"Baker", "Ann"}};
const std::vector<Fields> kOldSorted = {{"Baker", "Ann"}, {"Zimmer", "Zack"}};
const std::vector<Fields> kNewSorted = {{"Baker", "Ann"}, {"Zimmer", "Zack"}, {"adams"}};

}  // namespace

TEST(QuitSave, WithoutAChangeNoFileIsTouched) {
  Session s;
  s.files = {{"QUORBEL.DAT", data_file(kOld)}, {"QUORBEL.BAK", "older"}};
  s.keys = kTitleKey + "s" + "Baker" + kEnter + kEnter + kQuit;
  SessionResult r = run_session(s);
  expect_all_done(r, "unchanged");
  EXPECT_EQ(s.files, r.files);
  EXPECT_EQ(0, r.free_space_queries);
}

TEST(QuitSave, AChangedListIsSortedAndSavedWithABackup) {
  struct Case {
    const char* what;
    Files before;
    std::string keys;
    Files after;
  } cases[] = {
      {"no data file", {}, input("Smith"), {{"QUORBEL.DAT", saved_list({{"Smith"}})}}},
      {"an old file and an older backup",
       {{"QUORBEL.DAT", data_file(kOld)}, {"QUORBEL.BAK", "older"}},
       input("adams"),
       {{"QUORBEL.DAT", saved_list(kNewSorted)}, {"QUORBEL.BAK", data_file(kOld)}}},
      {"only a category name changed",
       {{"QUORBEL.DAT", data_file(kOld)}},
       "c1\rFriends\r",
       {{"QUORBEL.DAT", saved_list(kOldSorted, {"Friends"})}, {"QUORBEL.BAK", data_file(kOld)}}},
  };
  for (const Case& c : cases) {
    Session s;
    s.files = c.before;
    s.keys = kTitleKey + c.keys + kQuit;
    SessionResult r = run_session(s);
    expect_all_done(r, c.what);
    EXPECT_EQ(c.after, r.files) << c.what;
  }
}

TEST(QuitSave, DiskSpaceIsCountedInWhole192ByteBlocks) {
  struct Case {
    uint64_t free_bytes;
    bool known;
    bool enough;
  } cases[] = {
      {2 * 192, true, true},            // exactly the header and one record
      {2 * 192 - 1, true, false},       // one block less
      {uint64_t{5} << 40, true, true},  // far more blocks than 65,535
      {0, false, true},                 // not known: the save itself finds out
  };
  for (const Case& c : cases) {
    static uint64_t free_bytes;
    static bool known;
    free_bytes = c.free_bytes;
    known = c.known;
    Session s;
    s.setup = [](FakePlatform* f) {
      f->free_bytes = free_bytes;
      f->free_bytes_known = known;
    };
    // Two Returns at the prompt if it comes, then the script ends.
    s.keys = kTitleKey + input("Smith") + kQuit + kEnter + kEnter;
    SessionResult r = run_session(s);
    if (c.enough) {
      expect_all_done(r, std::to_string(c.free_bytes));
      EXPECT_EQ(1, r.free_space_queries) << c.free_bytes;
      EXPECT_EQ(0, r.bells);
      continue;
    }
    EXPECT_EQ("Not Enough Disk Space", error_line(r.at_script_end));
    EXPECT_EQ("Replace and press [Return] ", r.at_script_end.row(21, 26, 52));
    EXPECT_EQ(std::string(27, '3'), r.at_script_end.attrs(21, 26, 52));
    EXPECT_EQ(" ", r.at_script_end.row(21, 53, 53));  // no field cells
    EXPECT_EQ(3, r.free_space_queries);
    EXPECT_EQ(3, r.bells);
    // The closed terminal still saves, without the space check.
    EXPECT_EQ(saved_list({{"Smith"}}), r.files["QUORBEL.DAT"]);
  }
}

TEST(QuitSave, ClosedTerminalSavesAChangedListWithoutAsking) {
  Session s;
  s.setup = [](FakePlatform* f) { f->free_bytes = 0; };
  s.files["QUORBEL.DAT"] = data_file(kOld);
  s.keys = kTitleKey + input("adams");
  SessionResult r = run_session(s);
  expect_all_done(r, "closed");
  EXPECT_EQ(0, r.free_space_queries);
  EXPECT_EQ((Files{{"QUORBEL.DAT", saved_list(kNewSorted)}, {"QUORBEL.BAK", data_file(kOld)}}), r.files);
}

// A save that fails, each way it can, leaves the files as they were and the
// program running with the changed list, saying why.
TEST(QuitSave, FailedSaveKeepsTheFilesAndTheChanges) {
  struct Case {
    const char* what;
    bool read_only;
    uint64_t file_size_limit;
    void (*prepare)(const std::string& dir);
    const char* message;
    const char* reason;  // the system's, on standard error after the message
    const char* file;    // the file named after it, below the session's folder
  } cases[] = {
      {"read-only folder", true, 0, nullptr, "Can't Open Output File", "Permission denied", ", a folder of root (uid 0)"},
      // The new list needs 768 bytes.
      {"disk full during the write", false, 3 * 192 + 100, nullptr, "Write Error: List Not Saved", "File too large",
       nullptr},
      {"the backup's name a folder that is not empty", false, 0,
       [](const std::string& dir) {
         mkdir((dir + "/QUORBEL.BAK").c_str(), 0755);
         write_whole_file(dir + "/QUORBEL.BAK/inside", "x");
       },
       "Can't Replace QUORBEL.BAK", "Is a directory", "/QUORBEL.BAK"},
  };
  for (const Case& c : cases) {
    Session s;
    s.files["QUORBEL.DAT"] = data_file(kOld);
    s.read_only_directory = c.read_only;
    s.file_size_limit = c.file_size_limit;
    s.prepare = c.prepare;
    s.keys = kTitleKey + input("adams") + kQuit;
    SessionResult r = run_session(s);
    const Screen& m = r.at_script_end;
    EXPECT_EQ(c.message, error_line(m)) << c.what;
    EXPECT_EQ("Commands: ", m.row(21, 26, 35)) << c.what;
    EXPECT_EQ(1, r.state.modified) << c.what;
    EXPECT_EQ(3, r.state.record_count) << c.what;
    // The sort moved the current record; it is shown in its new slot.
    EXPECT_EQ(3, r.state.current_record) << c.what;
    EXPECT_EQ("adams", m.row(11, 35, 39)) << c.what;
    EXPECT_TRUE(m.contains("Record: 3")) << c.what;
    // No backup, and nothing left over.
    EXPECT_EQ((Files{{"QUORBEL.DAT", data_file(kOld)}}), r.files) << c.what;
    // The closed terminal tries again and fails again: the program ends
    // with the terminal restored, says so on standard error, and fails.
    EXPECT_TRUE(r.exited) << c.what;
    EXPECT_EQ(1, r.exit_status) << c.what;
    EXPECT_TRUE(r.terminal_restored) << c.what;
    EXPECT_EQ("", r.farewell) << c.what;
    std::string said = std::string("quorbel: the changed list was not saved: ") + c.message + ": " + c.reason;
    if (c.file == nullptr) {
      EXPECT_EQ(said + "\n", r.standard_error) << c.what;
    } else {
      EXPECT_EQ(said + " (", r.standard_error.substr(0, said.size() + 2)) << c.what;
      std::string tail = std::string(c.file) + ")\n";
      EXPECT_EQ(tail, r.standard_error.substr(r.standard_error.size() - std::min(tail.size(), r.standard_error.size())))
          << c.what;
    }
  }
}

TEST(QuitSave, AfterAFailedSaveALaterQuitSavesEveryChange) {
  Session s;
  // Room for a header and four records.
  s.file_size_limit = 5 * 192;
  s.files["QUORBEL.DAT"] = data_file({{"Zimmer"}, {"Carter"}, {"Baker"}});
  // Five records do not fit; with the current one (Evans) removed they do.
  s.keys = kTitleKey + input("adams") + input("Evans") + kQuit + "ry\r" + kQuit;
  SessionResult r = run_session(s);
  expect_all_done(r, "second quit");
  EXPECT_EQ((Files{{"QUORBEL.DAT", saved_list({{"Baker"}, {"Carter"}, {"Zimmer"}, {"adams"}})},
                   {"QUORBEL.BAK", data_file({{"Zimmer"}, {"Carter"}, {"Baker"}})}}),
            r.files);
}

// The process stopped at each step of the save: QUORBEL.DAT is the old list
// or the new one, whole, and the next run loads it and saves over it.
TEST(QuitSave, StoppedAtEachStepLeavesAWholeList) {
  const std::string old_list = data_file(kOld), new_list = saved_list(kNewSorted), new_alone = saved_list({{"adams"}});
  const std::vector<Fields> after_old = {{"Baker", "Ann"}, {"Young"}, {"Zimmer", "Zack"}};
  const std::vector<Fields> after_new = {{"Baker", "Ann"}, {"Young"}, {"Zimmer", "Zack"}, {"adams"}};
  struct Case {
    const char* checkpoint;
    bool old_file;
    const std::string* dat;  // what QUORBEL.DAT holds; nullptr: there is none
    bool backup;             // QUORBEL.BAK holds the old list
    std::vector<Fields> next_saved;  // what the next run saves after adding Young
    bool no_hard_links = false;      // the backup is a copy of the old file
  } cases[] = {
      {"temp-written", true, &old_list, false, after_old},
      {"backup-made", true, &old_list, true, after_old},
      {"replaced", true, &new_list, true, after_new},
      {"temp-written", false, nullptr, false, {{"Young"}}},
      {"replaced", false, &new_alone, false, {{"Young"}, {"adams"}}},
      {"backup-made", true, &old_list, true, after_old, true},
      {"replaced", true, &new_list, true, after_new, true},
  };
  for (const Case& c : cases) {
    static char checkpoint[32];
    static bool no_hard_links;
    std::snprintf(checkpoint, sizeof checkpoint, "%s", c.checkpoint);
    no_hard_links = c.no_hard_links;
    const std::string what = std::string(c.checkpoint) + (c.old_file ? " with an old file" : " without") +
                             (c.no_hard_links ? ", no hard links" : "");
    Session s;
    s.setup = [](FakePlatform* f) {
      std::snprintf(f->stop_at_checkpoint, sizeof f->stop_at_checkpoint, "%s", checkpoint);
      f->no_hard_links = no_hard_links;
    };
    if (c.old_file) s.files["QUORBEL.DAT"] = old_list;
    s.keys = kTitleKey + input("adams") + kQuit;
    SessionResult r = run_session(s);
    EXPECT_EQ(99, r.exit_status) << what;
    if (c.dat) {
      EXPECT_EQ(*c.dat, r.files["QUORBEL.DAT"]) << what;
    } else {
      EXPECT_EQ(0u, r.files.count("QUORBEL.DAT")) << what;
    }
    if (c.backup) {
      EXPECT_EQ(old_list, r.files["QUORBEL.BAK"]) << what;
    } else {
      EXPECT_EQ(0u, r.files.count("QUORBEL.BAK")) << what;
    }

    // The next run, with whatever the stopped one left behind.
    Session next;
    next.files = r.files;
    next.keys = kTitleKey + input("Young") + kQuit;
    SessionResult again = run_session(next);
    expect_all_done(again, what);
    Files expected{{"QUORBEL.DAT", saved_list(c.next_saved)}};
    if (c.dat) expected["QUORBEL.BAK"] = *c.dat;
    EXPECT_EQ(expected, again.files) << what;
  }
}
