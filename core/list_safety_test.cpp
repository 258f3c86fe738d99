// The list is never lost or exposed: every kind of QUORBEL.DAT the program
// may meet at start, the links another user may plant, the modes kept, and
// the lock that keeps a second program from losing the first one's changes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/session.h"

namespace {

// A change, then a quit that saves it (or, for a list that may only be
// read, finds nothing to save).
std::string change_and_quit() { return kTitleKey + "iNew" + std::string(11, kEnter) + kEsc + "y" + kEnter; }

const std::string kList = data_file({{"Baker", "Ann"}, {"Young", "Yul"}, {"Zimmer"}}, {0, 1, 2, 1999, 3, 4, {"Kin"}});

// What a case's folder held after the run, as the inspect step saw it.
std::string kept_bytes;     // the list's bytes where they should be
std::string kept_backup;    // QUORBEL.BAK beside the list's file
bool link_still_a_link;
mode_t list_mode;

TEST(ListAtStart, EveryKindOfFileIsShownAndKeptSafe) {
  struct Case {
    const char* what;
    void (*prepare)(const std::string& dir);
    bool other_user;
    uint16_t largest_block;     // 0: the full block
    std::string error;          // on the ErrorLine at the end
    std::string message;        // on the MessageLine at the end
    int records_after;          // what the change leaves in memory
  } cases[] = {
      {"missing", [](const std::string&) {}, false, 0, "", "", 1},
      {"unreadable",
       [](const std::string& dir) {
         write_whole_file(dir + "/QUORBEL.DAT", kList);
         chmod((dir + "/QUORBEL.DAT").c_str(), 0600);  // root's, and the program runs as another user
         chmod(dir.c_str(), 0777);
       },
       true, 0, "List Is Read Only", "", 0},
      {"a folder", [](const std::string& dir) { mkdir((dir + "/QUORBEL.DAT").c_str(), 0755); }, false, 0,
       "List Is Read Only", "", 0},
      {"a FIFO", [](const std::string& dir) { mkfifo((dir + "/QUORBEL.DAT").c_str(), 0644); }, false, 0,
       "List Is Read Only", "", 0},
      {"a dangling link", [](const std::string& dir) { symlink("nowhere/list.dat", (dir + "/QUORBEL.DAT").c_str()); },
       false, 0, "List Is Read Only", "", 0},
      {"a link to a list",
       [](const std::string& dir) {
         mkdir((dir + "/real").c_str(), 0755);
         write_whole_file(dir + "/real/list.dat", kList);
         symlink("real/list.dat", (dir + "/QUORBEL.DAT").c_str());
       },
       false, 0, "", "", 4},
      {"too long", [](const std::string& dir) { write_whole_file(dir + "/QUORBEL.DAT", kList); }, false, 36,
       "List Is Read Only", "", 2},
      {"a short tail", [](const std::string& dir) { write_whole_file(dir + "/QUORBEL.DAT", kList + "tail"); }, false, 0, "",
       "", 4},
  };
  // What the ErrorLine says first, before the change is tried.
  const char* at_start[] = {"",
                            "Can't Read QUORBEL.DAT",
                            "QUORBEL.DAT Is Not A File",
                            "QUORBEL.DAT Is Not A File",
                            "QUORBEL.DAT: Broken Link",
                            "",
                            "List Too Long: Read Only",
                            "Partial Last Block Dropped"};
  int k = 0;
  for (const Case& c : cases) {
    const std::string what = c.what;
    static uint16_t largest;
    largest = c.largest_block;
    Session first;
    first.prepare = c.prepare;
    first.other_user = c.other_user;
    first.setup = [](FakePlatform* f) {
      if (largest) f->largest_block = largest;
    };
    first.keys = kTitleKey;
    SessionResult r = run_session(first);
    EXPECT_EQ(at_start[k], error_line(r.at_script_end)) << what;
    EXPECT_EQ(what == "missing" ? "No Data File" : "", message_line(r.at_script_end)) << what;
    EXPECT_EQ(0, r.exit_status) << what;

    Session s = first;
    s.keys = change_and_quit();
    s.inspect = [](const std::string& dir) {
      struct stat st;
      bool linked = lstat((dir + "/QUORBEL.DAT").c_str(), &st) == 0 && S_ISLNK(st.st_mode);
      link_still_a_link = linked;
      std::string file = linked && access((dir + "/real").c_str(), F_OK) == 0 ? dir + "/real/list.dat"
                                                                                : dir + "/QUORBEL.DAT";
      kept_bytes = lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? read_whole_file(file) : "";
      list_mode = S_ISREG(st.st_mode) ? st.st_mode & 07777 : 0;
      // The backup is named after the list's file: list.BAK beside list.dat.
      std::string folder = file.substr(0, file.rfind('/'));
      kept_backup = read_whole_file(folder + (linked ? "/list.BAK" : "/QUORBEL.BAK"));
    };
    SessionResult q = run_session(s);
    EXPECT_EQ(0, q.exit_status) << what;
    EXPECT_EQ("All done!", q.at_exit.row(0, 0, 8)) << what;
    if (c.error.empty()) {
      // A list that could be changed was saved; the old one is the backup.
      EXPECT_EQ(static_cast<size_t>(192 * (c.records_after + 1)), kept_bytes.size()) << what;
      if (what == "missing") {
        EXPECT_EQ(0600u, list_mode) << what;
      } else {
        EXPECT_EQ(what == "a short tail" ? kList + "tail" : kList, kept_backup) << what;
      }
    } else {
      // One that may only be read refused the change and was left alone.
      EXPECT_EQ(what == "unreadable" || what == "too long" ? kList : "", kept_bytes) << what;
      EXPECT_EQ("", kept_backup) << what;
    }
    EXPECT_EQ(what == "a link to a list" || what == "a dangling link", link_still_a_link) << what;
    ++k;
  }
}

// In read-only mode the four commands that change the list refuse, and
// browsing goes on.
TEST(ListAtStart, AReadOnlyListRefusesEveryChange) {
  Session s;
  s.files["QUORBEL.DAT"] = kList;
  s.setup = [](FakePlatform* f) { f->largest_block = 36; };  // two records fit of three
  for (const char* key : {"i", "u", "r", "c", "I"}) {
    s.keys = kTitleKey + ">" + key;
    SessionResult r = run_session(s);
    EXPECT_EQ("List Is Read Only", error_line(r.at_script_end)) << key;
    EXPECT_EQ("Commands: ", r.at_script_end.row(21, 26, 35)) << key;
    EXPECT_EQ(2, r.state.current_record) << key;
    EXPECT_EQ(0, r.state.modified) << key;
    EXPECT_EQ(kList, r.files["QUORBEL.DAT"]) << key;
  }
}

// Another user plants links at the names a save makes, to have a save by
// root write through them: the files they point at keep their bytes, and
// the list's own names end up as regular files of the list.
TEST(ListSave, PlantedLinksAreNeverFollowed) {
  static const char* const kNames[] = {"QUORBEL.BAK", "QUORBEL.TM~", "QUORBEL.BK~", "QUORBEL-AAAAAA.TM~",
                                       "QUORBEL-AAAAAA.BK~"};
  Session s;
  s.files["QUORBEL.DAT"] = kList;
  s.prepare = [](const std::string& dir) {
    for (const char* name : kNames) {
      std::string victim = dir + "/victim-" + name;
      write_whole_file(victim, "victim's bytes");
      symlink(victim.c_str(), (dir + "/" + name).c_str());
    }
  };
  s.keys = change_and_quit();
  SessionResult r = run_session(s);
  EXPECT_EQ(0, r.exit_status);
  for (const char* name : kNames) EXPECT_EQ("victim's bytes", r.files[std::string("victim-") + name]) << name;
  EXPECT_EQ(kList, r.files["QUORBEL.BAK"]);
  EXPECT_EQ(192u * 5, r.files["QUORBEL.DAT"].size());

  // A planted link at the lock's name is no lock of the list's: it is
  // replaced by a lock file of the list's own, never written through.
  Session l;
  l.files["QUORBEL.DAT"] = kList;
  l.prepare = [](const std::string& dir) {
    write_whole_file(dir + "/victim", "victim's bytes");
    symlink((dir + "/victim").c_str(), (dir + "/QUORBEL.LCK").c_str());
  };
  l.keys = kTitleKey;
  SessionResult locked = run_session(l);
  EXPECT_EQ("", error_line(locked.at_script_end));
  l.keys = change_and_quit();
  l.inspect = [](const std::string& dir) {
    struct stat st;
    link_still_a_link = lstat((dir + "/QUORBEL.LCK").c_str(), &st) != 0 || !S_ISREG(st.st_mode);
  };
  locked = run_session(l);
  EXPECT_EQ("victim's bytes", locked.files["victim"]);
  EXPECT_FALSE(link_still_a_link);
  EXPECT_EQ(kList, locked.files["QUORBEL.BAK"]);
}

struct stat list_stat, backup_stat;

// The new list keeps the old one's mode, owner and group: a private list
// stays private, and a save by root (under sudo) leaves the user a list of
// their own.
TEST(ListSave, ModeOwnerAndGroupAreKept) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the list another owner";
  Session s;
  s.files["QUORBEL.DAT"] = kList;
  s.prepare = [](const std::string& dir) {
    chmod((dir + "/QUORBEL.DAT").c_str(), 0640);
    if (chown((dir + "/QUORBEL.DAT").c_str(), 65534, 65534) != 0) std::perror("chown");
  };
  s.inspect = [](const std::string& dir) {
    stat((dir + "/QUORBEL.DAT").c_str(), &list_stat);
    stat((dir + "/QUORBEL.BAK").c_str(), &backup_stat);
  };
  s.keys = change_and_quit();
  SessionResult r = run_session(s);
  EXPECT_EQ(0, r.exit_status);
  EXPECT_EQ(0640u, list_stat.st_mode & 07777);
  EXPECT_EQ(65534u, list_stat.st_uid);
  EXPECT_EQ(65534u, list_stat.st_gid);
  EXPECT_EQ(0640u, backup_stat.st_mode & 07777);
  EXPECT_EQ(65534u, backup_stat.st_uid);
  EXPECT_EQ(kList, r.files["QUORBEL.BAK"]);
}

}  // namespace
