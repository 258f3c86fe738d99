#include "tests/support/store_fixture.h"

#include "store/data_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

#include "screen/colours.h"
#include "screen/console.h"
#include "store/record.h"

namespace {

uint8_t test_store[kStoreRequestParagraphs * kParagraph];

void remove_all(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string p = dir + "/" + name;
      struct stat st;
      if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        chmod(p.c_str(), 0755);
        remove_all(p);
      } else {
        unlink(p.c_str());
      }
    }
    closedir(d);
  }
  rmdir(dir.c_str());
}

}  // namespace

void StoreTest::SetUp() {
  fake_reset(fake);
  reset_record_state();
  reset_console();
  choose_colours();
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
  if (!old_cwd_.empty()) {
    EXPECT_EQ(0, chdir(old_cwd_.c_str()));
  }
  if (!dir_.empty()) remove_all(dir_);
}

void StoreTest::use_store(uint16_t capacity) {
  store_memory = test_store;
  state.store_paragraphs = static_cast<uint16_t>(capacity * 12);
  state.store_base = static_cast<uint32_t>(kProgramParagraphs) * kParagraph;
  state.capacity = capacity;
  state.record_count = 0;
  std::memset(test_store, 0, sizeof test_store);
}

void StoreTest::put_records(const std::vector<Fields>& records) {
  uint16_t n = 0;
  for (const Fields& f : records) write_slot(++n, reinterpret_cast<const uint8_t*>(record_bytes(f).data()));
  state.record_count = n;
}

std::string StoreTest::read_file(const std::string& name) const {
  std::ifstream in(path(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void StoreTest::write_file(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path(name), std::ios::binary);
  out << bytes;
}

bool StoreTest::exists(const std::string& name) const { return access(path(name).c_str(), F_OK) == 0; }

Screen StoreTest::screen() const { return console_screen(); }
