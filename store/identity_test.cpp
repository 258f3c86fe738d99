#include "store/identity.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "store/data_file.h"
#include "store/record.h"
#include "store/sort.h"
#include "tests/support/session.h"
#include "tests/support/store_fixture.h"

namespace {

using Identity = StoreTest;

const std::vector<Fields> kList = {{"Adams", "Ann"}, {"Baker", "Bob"}, {"Carter", "Cy"}};

// The UIDs of records 1 to record_count, in list order.
std::vector<std::string> uids() {
  EXPECT_TRUE(read_identity_texts());
  std::vector<std::string> out;
  for (uint16_t k = 1; k <= state.record_count; ++k) out.push_back(record_uid(k));
  return out;
}

// The UID of each record by its last name.
std::map<std::string, std::string> uids_by_name() {
  std::map<std::string, std::string> out;
  std::vector<std::string> all = uids();
  for (uint16_t k = 1; k <= state.record_count; ++k) out[record_slot(k)->last_name] = all[k - 1u];
  return out;
}


TEST(IdentityText, UidsEscapeWhatALineCannotHold) {
  const std::pair<std::string, std::string> cases[] = {
      {"4c0d3a7e-1b2c-4d5e-8f90-a1b2c3d4e5f6", "4c0d3a7e-1b2c-4d5e-8f90-a1b2c3d4e5f6"},
      {"urn:uuid:a b", "urn:uuid:a%20b"},
      {"50%", "50%25"},
      {"tab\tnl\ncr\rdel\x7f", "tab%09nl%0Acr%0Ddel%7F"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const auto& [uid, written] : cases) {
    EXPECT_EQ(written, escape_uid(uid));
    std::string back;
    ASSERT_TRUE(unescape_uid(written, back)) << written;
    EXPECT_EQ(uid, back);
  }
  std::string out;
  for (const char* bad : {"a%2", "a%zz", "a b", "%"}) EXPECT_FALSE(unescape_uid(bad, out)) << bad;
}

// Both digests give one value for the same bytes however they are cut into
// calls of add, and the two differ from each other.
TEST(Digests, TheSameWhereverTheBytesAreCut) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>(i * 37 + i / 7));
  for (size_t length : {size_t{0}, size_t{7}, size_t{31}, size_t{32}, size_t{33}, size_t{1000}}) {
    std::string_view all(bytes.data(), length);
    Digest whole;
    whole.add(all.data(), all.size());
    WideDigest wide_whole;
    wide_whole.add(all.data(), all.size());
    EXPECT_EQ(digest_bytes(all.data(), all.size()), whole.value());
    if (length > 0) {
      EXPECT_NE(whole.value(), wide_whole.value()) << length;
    }
    for (size_t cut : {size_t{1}, size_t{5}, size_t{8}, size_t{31}, size_t{64}}) {
      Digest pieces;
      WideDigest wide_pieces;
      for (size_t at = 0; at < all.size(); at += cut) {
        std::string_view piece = all.substr(at, cut);
        pieces.add(piece.data(), piece.size());
        wide_pieces.add(piece.data(), piece.size());
      }
      EXPECT_EQ(whole.value(), pieces.value()) << length << " in pieces of " << cut;
      EXPECT_EQ(wide_whole.value(), wide_pieces.value()) << length << " in pieces of " << cut;
    }
  }
}

TEST(IdentityText, NewUuidsAreRandomAndWellFormed) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string u = new_uuid();
    ASSERT_EQ(36u, u.size());
    EXPECT_EQ('4', u[14]);
    EXPECT_NE(std::string::npos, std::string("89ab").find(u[19]));
    EXPECT_TRUE(seen.insert(u).second);
  }
}

// A process that forks after drawing UUIDs: the child's next one is not
// the parent's next one (the pool of random bytes is not inherited).
TEST(IdentityText, AForkedChildNeverRepeatsItsParentsUuids) {
  new_uuid();  // the pool is filled
  int pipe_ends[2];
  ASSERT_EQ(0, pipe(pipe_ends));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string u = new_uuid();
    _exit(write(pipe_ends[1], u.data(), u.size()) == static_cast<ssize_t>(u.size()) ? 0 : 1);
  }
  close(pipe_ends[1]);
  char text[36];
  ASSERT_EQ(36, read(pipe_ends[0], text, sizeof text));
  close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_NE(std::string(text, sizeof text), new_uuid());
}

// A list without an index: the same bytes give the same UIDs in every
// process until a save writes them down, and equal records differ.
TEST_F(Identity, AListWithoutAnIndexGetsUidsFromItsRecords) {
  write_file(kDataFileName, data_file({{"Adams", "Ann"}, {"Adams", "Ann"}, {"Baker"}}));
  load_list(true);
  EXPECT_EQ(IdentityState::NoIndex, last_identity_load().state);
  std::vector<std::string> first = uids();
  EXPECT_EQ(3u, std::set<std::string>(first.begin(), first.end()).size());
  release_list_lock();
  load_list(true);
  EXPECT_EQ(first, uids());
}

TEST_F(Identity, UidsStayWithTheirRecordsThroughSortsAndSaves) {
  write_file(kDataFileName, data_file({{"Carter"}, {"Adams"}, {"Baker"}}));
  load_list(true);
  std::map<std::string, std::string> before = uids_by_name();
  sort_records();
  ASSERT_EQ(SaveResult::Saved, save_list());
  release_list_lock();
  load_list(true);
  EXPECT_EQ(IdentityState::Matched, last_identity_load().state);
  EXPECT_EQ(before, uids_by_name());
  EXPECT_EQ("Adams", std::string(record_slot(1)->last_name));

  // A new record: a random UID, which the next load finds again.
  write_slot(4, reinterpret_cast<const uint8_t*>(record_bytes({"Abbot"}).data()));
  state.record_count = 4;
  give_new_identity(4);
  std::string abbot = record_uid(4);
  sort_records();
  ASSERT_EQ(SaveResult::Saved, save_list());
  release_list_lock();
  load_list(true);
  before["Abbot"] = abbot;
  EXPECT_EQ(before, uids_by_name());
}

// What a load makes of an index that is not this list's own.
TEST_F(Identity, AnIndexOfAnotherVersionNeverGivesARecordAnotherRecordsUid) {
  struct Case {
    const char* what;
    std::vector<Fields> list_now;  // QUORBEL.DAT when loaded again
    IdentityState state;
    std::vector<std::string> keep;  // last names whose UID must be the saved one
    uint16_t matched, unmatched;
  } cases[] = {
      {"an older index: one record changed since", {{"Adams", "Ann"}, {"Baker", "Bill"}, {"Carter", "Cy"}},
       IdentityState::ByContent, {"Adams", "Carter"}, 2, 1},
      {"another list's QUORBEL.DAT", {{"Xu"}, {"Young"}}, IdentityState::ByContent, {}, 0, 2},
      {"the same records in another order", {{"Carter", "Cy"}, {"Adams", "Ann"}, {"Baker", "Bob"}},
       IdentityState::ByContent, {"Adams", "Baker", "Carter"}, 3, 0},
  };
  for (const Case& c : cases) {
    fresh_program();
    use_store(100);
    empty_folder();
    write_file(kDataFileName, data_file(kList));
    load_list(true);
    ASSERT_EQ(SaveResult::Saved, save_list());
    std::map<std::string, std::string> saved = uids_by_name();
    release_list_lock();

    write_file(kDataFileName, data_file(c.list_now));
    load_list(true);
    const IdentityLoad& load = last_identity_load();
    EXPECT_EQ(c.state, load.state) << c.what;
    EXPECT_EQ(c.matched, load.matched) << c.what;
    EXPECT_EQ(c.unmatched, load.unmatched) << c.what;
    std::map<std::string, std::string> now = uids_by_name();
    std::set<std::string> all;
    for (const auto& [name, uid] : now) {
      all.insert(uid);
      bool kept = std::find(c.keep.begin(), c.keep.end(), name) != c.keep.end();
      if (kept) {
        EXPECT_EQ(saved[name], uid) << c.what << ": " << name;
      } else {
        for (const auto& [old_name, old_uid] : saved) EXPECT_NE(old_uid, uid) << c.what << ": " << name;
      }
    }
    EXPECT_EQ(now.size(), all.size()) << c.what;
    // The next save writes an index that is the list's own again.
    ASSERT_EQ(SaveResult::Saved, save_list());
    release_list_lock();
    load_list(true);
    EXPECT_EQ(IdentityState::Matched, last_identity_load().state) << c.what;
    EXPECT_EQ(now, uids_by_name()) << c.what;
    release_list_lock();
  }
}

TEST_F(Identity, ADamagedIndexIsSetAsideAndTheListOpens) {
  write_file(kDataFileName, data_file(kList));
  load_list(true);
  ASSERT_EQ(SaveResult::Saved, save_list());
  release_list_lock();
  std::string index = read_file("QUORBEL.IDX");
  std::string damaged = index;
  damaged[damaged.size() / 2] ^= 1;
  const std::string cases[] = {damaged, index.substr(0, index.size() - 5), "QUORBEL IDENTITY 1 zz\n",
                               std::string(100000, 'x'), index + "extra\n"};
  for (const std::string& bytes : cases) {
    for (const std::string& n : file_names())
      if (n.find(".damaged-") != std::string::npos) unlink(path(n).c_str());
    unlink(path("QUORBEL.IBK").c_str());
    write_file("QUORBEL.IDX", bytes);
    LoadResult loaded = load_list(true);
    EXPECT_EQ(ReadOnlyReason::None, loaded.read_only);
    EXPECT_EQ(3, state.record_count);
    const IdentityLoad& load = last_identity_load();
    EXPECT_EQ(IdentityState::Damaged, load.state);
    EXPECT_FALSE(exists("QUORBEL.IDX"));
    ASSERT_FALSE(load.set_aside.empty());
    EXPECT_EQ(bytes, read_whole_file(load.set_aside));
    EXPECT_NE(std::string::npos, identity_note().find("could not be read"));
    release_list_lock();
  }
  // Read-only, it is left where it is.
  write_file("QUORBEL.IDX", damaged);
  load_list(false);
  EXPECT_EQ(IdentityState::Damaged, last_identity_load().state);
  EXPECT_TRUE(last_identity_load().set_aside.empty());
  EXPECT_EQ(damaged, read_file("QUORBEL.IDX"));
}

// A save stopped between the index's rename and the list's: the backup of
// the index is the one that belongs to the list on the disk.
TEST_F(Identity, AStopBetweenTwoRenamesFindsTheIndexBackup) {
  write_file(kDataFileName, data_file(kList));
  load_list(true);
  ASSERT_EQ(SaveResult::Saved, save_list());
  std::map<std::string, std::string> old_uids = uids_by_name();
  std::string old_list = read_file(kDataFileName);
  // One more save with a change, then the list put back as the stop left it.
  std::memcpy(record_slot(2)->first_name, "Bill", 4);
  ASSERT_EQ(SaveResult::Saved, save_list());
  release_list_lock();
  write_file(kDataFileName, old_list);
  load_list(true);
  EXPECT_EQ(IdentityState::FromBackup, last_identity_load().state);
  EXPECT_EQ(old_uids, uids_by_name());

  // The note carries it to the next job; stopped the same way again
  // before a job told it, the note still says it once.
  const std::string said = identity_note();
  EXPECT_NE(std::string::npos, said.find("half-way"));
  ASSERT_EQ(SaveResult::Saved, save_list());
  std::memcpy(record_slot(2)->first_name, "Bert", 4);
  const std::string list_before = read_file(kDataFileName);
  ASSERT_EQ(SaveResult::Saved, save_list());
  release_list_lock();
  write_file(kDataFileName, list_before);
  load_list(true);
  EXPECT_EQ(IdentityState::FromBackup, last_identity_load().state);
  EXPECT_EQ(said, identity_note());
}

TEST_F(Identity, AFailedSaveLeavesTheIndexThatBelongsToTheOldList) {
  write_file(kDataFileName, data_file(kList));
  load_list(true);
  ASSERT_EQ(SaveResult::Saved, save_list());
  std::string index = read_file("QUORBEL.IDX");
  std::memcpy(record_slot(2)->first_name, "Bill", 4);
  // A folder in the backup's place: the list cannot be replaced.
  ASSERT_EQ(0, unlink(path(kBackupFileName).c_str()));
  ASSERT_EQ(0, mkdir(path(kBackupFileName).c_str(), 0755));
  write_file(std::string(kBackupFileName) + "/inside", "x");
  EXPECT_EQ(SaveResult::CantReplace, save_list());
  EXPECT_EQ(index, read_file("QUORBEL.IDX"));
}

// The full-screen program stopped at each step of its save: the next load
// finds every record's identity as it was, and a record it added either is
// not there or has the UID the save gave it.
TEST_F(Identity, AStopAtEveryStepOfTheSaveKeepsEveryIdentity) {
  const std::string quit = std::string(1, kEsc) + "y" + kEnter;
  auto input = [](const std::string& name) { return "i" + name + std::string(11, kEnter); };
  Session base;
  base.files = {{"QUORBEL.DAT", data_file({{"Zimmer"}, {"Baker"}})}};
  base.keys = kTitleKey + input("Young") + quit;
  SessionResult made = run_session(base);
  ASSERT_EQ(1u, made.companions.count("QUORBEL.IDX"));
  write_file(kDataFileName, made.files["QUORBEL.DAT"]);
  write_file("QUORBEL.IDX", made.companions["QUORBEL.IDX"]);
  load_list(true);
  ASSERT_EQ(IdentityState::Matched, last_identity_load().state);
  const std::map<std::string, std::string> before = uids_by_name();
  release_list_lock();

  for (const char* checkpoint : {"temp-written", "index-replaced", "backup-made", "replaced"}) {
    static char stop[32];
    std::snprintf(stop, sizeof stop, "%s", checkpoint);
    Session s;
    s.files = made.files;
    for (const auto& [name, bytes] : made.companions) s.files[name] = bytes;
    s.setup = [](FakePlatform* f) { std::snprintf(f->stop_at_checkpoint, sizeof f->stop_at_checkpoint, "%s", stop); };
    s.keys = kTitleKey + input("Adams") + quit;
    SessionResult r = run_session(s);
    ASSERT_EQ(99, r.exit_status) << checkpoint;

    empty_folder();
    for (const auto& [name, bytes] : r.files) write_file(name, bytes);
    for (const auto& [name, bytes] : r.companions) write_file(name, bytes);
    fresh_program();
    use_store(100);
    load_list(true);
    IdentityState found = last_identity_load().state;
    EXPECT_TRUE(found == IdentityState::Matched || found == IdentityState::FromBackup) << checkpoint;
    std::map<std::string, std::string> after = uids_by_name();
    for (const auto& [name, uid] : before) EXPECT_EQ(uid, after[name]) << checkpoint << ": " << name;
    EXPECT_EQ(std::string(checkpoint) == "replaced" ? 4u : 3u, after.size()) << checkpoint;
    release_list_lock();
  }
}

}  // namespace
