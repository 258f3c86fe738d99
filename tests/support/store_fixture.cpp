/*
 * Gives each store test a fresh program, an empty store in a static array and a temporary folder
 * of its own. SetUp must finish before the file helpers are used, as they build their paths from
 * the folder it makes. TearDown undoes the steps, also after a SetUp that stopped halfway.
 */
#include "tests/support/store_fixture.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "store/data_file.h"
#include "store/record.h"

namespace {

// Shared by all tests of the process; use_store clears the whole of it, so no record passes from
// one test to the next.
uint8_t test_store[kStoreRequestParagraphs * kParagraph];

}  // namespace

void StoreTest::SetUp() {
  fresh_program();
  use_store(100);
  char cwd[PATH_MAX];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  old_cwd_ = cwd;
  char dir_template[] = "/tmp/quorbel-store-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir_template));
  dir_ = dir_template;
  ASSERT_EQ(0, chdir(dir_.c_str()));
  ASSERT_TRUE(set_list_folder(dir_.c_str()));
}

void StoreTest::TearDown() {
  release_list_lock();
  // An empty string means SetUp failed before that step, so there is nothing to undo.
  if (!old_cwd_.empty()) {
    EXPECT_EQ(0, chdir(old_cwd_.c_str()));
  }
  if (!dir_.empty()) remove_tree(dir_);
}

void StoreTest::use_store(uint16_t capacity) {
  store_memory = test_store;
  // A slot takes 12 paragraphs, so 100 slots make 1200.
  state.store_paragraphs = static_cast<uint16_t>(capacity * 12);
  state.store_base = static_cast<uint32_t>(kProgramParagraphs) * kParagraph;
  state.capacity = capacity;
  state.record_count = 0;
  std::memset(test_store, 0, sizeof test_store);
}

void StoreTest::put_records(const std::vector<Fields>& records) {
  uint16_t n = 0;
  // The increment comes first, so records start at slot 1. The temporary string lives until
  // write_slot returns, which keeps the pointer valid.
  for (const Fields& f : records) write_slot(++n, reinterpret_cast<const uint8_t*>(record_bytes(f).data()));
  state.record_count = n;
}

std::string StoreTest::read_file(const std::string& name) const { return read_whole_file(path(name)); }

void StoreTest::write_file(const std::string& name, const std::string& bytes) const {
  write_whole_file(path(name), bytes);
}

bool StoreTest::exists(const std::string& name) const { return access(path(name).c_str(), F_OK) == 0; }

std::vector<std::string> StoreTest::file_names() const {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir_.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

void StoreTest::empty_folder() const {
  // The names are collected before the first unlink, so the folder does not change while it is
  // being read.
  for (const std::string& n : file_names()) unlink(path(n).c_str());
}
