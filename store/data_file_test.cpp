#include "store/data_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstring>
#include <functional>

#include "store/record.h"
#include "tests/support/store_fixture.h"

namespace {

using DataFile = StoreTest;

// Files the save left besides the list, its backup and its lock.
std::vector<std::string> leftovers(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != ".." && name != kDataFileName && name != kBackupFileName && name != kLockFileName &&
          !is_companion_name(name))
        names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

void set_names(const std::vector<std::string>& names) {
  for (size_t k = 0; k < names.size(); ++k) std::strncpy(category_table.names[k], names[k].c_str(), 11);
}

const std::vector<Fields> kThree = {
    {"Smith", "John", "Quincy", "12 Elm Street", "Springfield", "IL", "62701", "555-1234", "1950-01-01", "friend",
     0x0A},
    {"Jones", "Ann", "", "4 Oak Road", "Dover", "DE", "19901", "", "", "", 0x0D},
    {"Brown", "", "", "", "", "", "", "", "", "full width notes field of forty chars!!", 0x1A},
};

TEST_F(DataFile, SaveWritesTheHeaderAndEveryRecordByteForByte) {
  put_records(kThree);
  set_names({"Family", "Friends", "Work", "TenLetters"});
  ASSERT_EQ(SaveResult::Saved, save_list());

  std::string file = read_file(kDataFileName);
  ASSERT_EQ(192u * 4, file.size());
  // count 3, then day, month, year, minute, hour, record size
  EXPECT_EQ(std::string("\x03\x00\x1A\x0A\xC6\x07\x0A\x0D\xC0\x00", 10), file.substr(0, 10));
  EXPECT_EQ(std::string("Family\0\0\0\0", 10), file.substr(10, 10));
  EXPECT_EQ(std::string("TenLetters", 10), file.substr(40, 10));
  EXPECT_EQ(std::string(192 - 50, '\0'), file.substr(50, 142));
  for (uint16_t k = 1; k <= 3; ++k) EXPECT_EQ(record_bytes(kThree[k - 1]), file.substr(192 * k, 192)) << k;
  // Slot 0 holds what was written as the header, and the stamp is the save's.
  EXPECT_EQ(file.substr(0, 192), slot_bytes(0));
  EXPECT_EQ(26, state.last_update.day);
  EXPECT_EQ(13, state.last_update.hour);
  EXPECT_EQ(10, state.last_update.minute);
  EXPECT_TRUE(leftovers(dir_).empty());
}

TEST_F(DataFile, AnEmptyListIsTheHeaderAlone) {
  ASSERT_EQ(SaveResult::Saved, save_list());
  std::string file = read_file(kDataFileName);
  ASSERT_EQ(192u, file.size());
  EXPECT_EQ(std::string("\0\0", 2), file.substr(0, 2));
}

TEST_F(DataFile, SaveThenLoadGivesBackEveryByte) {
  put_records(kThree);
  // Bytes a text-mode file would translate, in every field.
  Fields odd;
  odd.last = "\x0A\x0D\x1A\x1B\xFF";
  odd.notes = std::string("\x01\x7F\x80\xC4", 4);
  odd.categories = 0xFF;
  write_slot(4, reinterpret_cast<const uint8_t*>(record_bytes(odd).data()));
  slot(4)[191] = 0x55;  // the reserved byte is kept as well
  state.record_count = 4;
  set_names({"A", "B"});
  ASSERT_EQ(SaveResult::Saved, save_list());
  std::string before[5];
  for (uint16_t k = 0; k <= 4; ++k) before[k] = slot_bytes(k);

  use_store(100);
  category_table = CategoryTable{};
  LoadResult result = load_list(true);
  EXPECT_TRUE(result.found);
  EXPECT_EQ(ReadOnlyReason::None, result.read_only);
  EXPECT_EQ(4, state.record_count);
  for (uint16_t k = 0; k <= 4; ++k) EXPECT_EQ(before[k], slot_bytes(k)) << k;
  EXPECT_EQ(0, slot(5)[0]);
  EXPECT_STREQ("B", category_table.names[1]);
}

// The number of records follows from the number of whole blocks, for a file
// cut at every length, whatever the header's count says.
TEST_F(DataFile, LoadsWholeBlocksOnly) {
  std::string whole = data_file({{"One"}, {"Two"}, {"Three"}, {"Four"}}, {});
  whole[0] = 9;  // a count that disagrees
  for (size_t length = 0; length <= whole.size(); ++length) {
    use_store(100);
    write_file(kDataFileName, whole.substr(0, length));
    LoadResult result = load_list(true);
    ASSERT_EQ(ReadOnlyReason::None, result.read_only) << length;
    ASSERT_TRUE(result.found) << length;
    uint16_t blocks = static_cast<uint16_t>(length / 192);
    ASSERT_EQ(blocks > 0 ? blocks - 1 : 0, state.record_count) << length;
    // Nothing of an incomplete block reaches the store.
    ASSERT_EQ(std::string(192, '\0'), slot_bytes(blocks)) << length;
  }
  write_file(kDataFileName, whole.substr(0, 192 * 5) + std::string(100, 'x'));
  load_list(true);
  EXPECT_EQ(4, state.record_count);
  EXPECT_EQ("Four", std::string(reinterpret_cast<const char*>(slot(4))));
}

TEST_F(DataFile, AMissingFileIsANewList) {
  LoadResult result = load_list(true);
  EXPECT_FALSE(result.found);
  EXPECT_EQ(ReadOnlyReason::None, result.read_only);
  EXPECT_FALSE(list_is_read_only());
}

// A store of three slots holds two records; a list that goes on past them
// may only be read.
TEST_F(DataFile, AListLongerThanTheStoreIsReadOnly) {
  struct Case {
    size_t records;
    size_t extra_bytes;
    ReadOnlyReason result;
  } cases[] = {
      {2, 0, ReadOnlyReason::None},
      {2, 191, ReadOnlyReason::None},  // the tail is no record
      {3, 0, ReadOnlyReason::TooLong},
      {5, 50, ReadOnlyReason::TooLong},
  };
  for (const Case& c : cases) {
    use_store(3);
    std::vector<Fields> records;
    for (size_t i = 0; i < c.records; ++i) records.push_back(Fields{"R" + std::to_string(i + 1)});
    write_file(kDataFileName, data_file(records) + std::string(c.extra_bytes, 'x'));
    EXPECT_EQ(c.result, load_list(true).read_only) << c.records << "+" << c.extra_bytes;
    EXPECT_EQ(2, state.record_count);
    EXPECT_EQ(record_bytes({"R2"}), slot_bytes(2));
    EXPECT_EQ(c.result != ReadOnlyReason::None, list_is_read_only());
    if (c.result != ReadOnlyReason::None) {
      EXPECT_EQ(SaveResult::ReadOnly, save_list());
    }
  }
}

// Blocks arrive through a pipe a few bytes at a time; each is put together whole.
TEST_F(DataFile, ReadGathersShortReads) {
  std::string bytes = data_file({{"One"}, {"Two"}, {"Three"}});
  int pipe_fds[2];
  ASSERT_EQ(0, pipe(pipe_fds));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(pipe_fds[0]);
    for (size_t at = 0; at < bytes.size(); at += 7) {
      if (write(pipe_fds[1], bytes.data() + at, std::min<size_t>(7, bytes.size() - at)) < 0) _exit(1);
      usleep(200);
    }
    _exit(0);
  }
  close(pipe_fds[1]);
  EXPECT_EQ(ReadResult::Whole, read_list(pipe_fds[0]));
  close(pipe_fds[0]);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(3, state.record_count);
  EXPECT_EQ(record_bytes({"Three"}), slot_bytes(3));
}

// Every failing save leaves the old list as it was, removes what it made
// and says why.
class FailingSave : public DataFile {
 protected:
  void SetUp() override {
    DataFile::SetUp();
    old_file_ = data_file({{"Old"}, {"List"}}, {0, 1, 2, 1989, 3, 4, {"Kept"}});
    write_file(kDataFileName, old_file_);
    std::vector<Fields> many(20, Fields{"New", "Record"});
    put_records(many);
  }
  std::string old_file_;
};

TEST_F(FailingSave, LeavesTheOldListAndSaysWhy) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    bool small_file_limit;  // while it saves, room for five of the 21 blocks
    SaveResult result;
    const char* text;
    int error;          // last_save_error()
    bool backup_folder;  // QUORBEL.BAK is a folder that is not empty
    std::string file;    // last_save_file(): the file that could not be made or replaced
  };
  const std::string sub = path("sub");
  const Case cases[] = {
      {"the list's folder went away after the load",
       [&] {
         ASSERT_EQ(0, mkdir(sub.c_str(), 0755));
         ASSERT_TRUE(set_list_folder(sub.c_str()));
         ASSERT_EQ(0, rmdir(sub.c_str()));
       },
       false, SaveResult::CantCreate, "Can't Open Output File", ENOENT, false, sub},
      {"the disk fills up", [] {}, true, SaveResult::WriteError, "Write Error: List Not Saved", EFBIG, false, ""},
      {"no file can take the backup's name",
       [&] {
         ASSERT_EQ(0, mkdir(path(kBackupFileName).c_str(), 0755));
         write_file(std::string(kBackupFileName) + "/inside", "x");
       },
       false, SaveResult::CantReplace, "Can't Replace QUORBEL.BAK", EISDIR, true, path(kBackupFileName)},
  };
  for (const Case& c : cases) {
    c.prepare();
    rlimit old_limit;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old_limit));
    rlimit small = old_limit;
    small.rlim_cur = 1000;
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    if (c.small_file_limit) {
      ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    }
    SaveResult saved = save_list();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(c.result, saved) << c.what;
    EXPECT_STREQ(c.text, save_result_text(saved)) << c.what;
    EXPECT_EQ(c.error, last_save_error()) << c.what;
    EXPECT_EQ(c.file, last_save_file()) << c.what;
    EXPECT_EQ(old_file_, read_file(kDataFileName)) << c.what;
    EXPECT_TRUE(leftovers(dir_).empty()) << c.what;
    if (c.backup_folder) {
      EXPECT_EQ("x", read_file(std::string(kBackupFileName) + "/inside")) << c.what;
      remove_tree(path(kBackupFileName));
    } else {
      EXPECT_FALSE(exists(kBackupFileName)) << c.what;
    }
    ASSERT_TRUE(set_list_folder(dir_.c_str()));
  }
}

// Without hard links the backup is a flushed copy; either way it is the old list.
TEST_F(FailingSave, ButAGoodSaveKeepsTheOldListAsBackup) {
  for (bool links : {true, false}) {
    fake->no_hard_links = !links;
    write_file(kDataFileName, old_file_);
    ASSERT_EQ(SaveResult::Saved, save_list());
    EXPECT_EQ(old_file_, read_file(kBackupFileName)) << links;
    EXPECT_EQ(192u * 21, read_file(kDataFileName).size()) << links;
    EXPECT_TRUE(leftovers(dir_).empty()) << links;
  }
}

}  // namespace
