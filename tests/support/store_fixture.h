// In-process tests of the store and the panels: a fresh program
// (fresh_program) with a store of a chosen capacity, and a temporary folder
// as the list folder and the current directory (the old one back afterwards).
// console_screen() gives what the console shows.
#ifndef QUORBEL_TESTS_SUPPORT_STORE_FIXTURE_H
#define QUORBEL_TESTS_SUPPORT_STORE_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/session.h"

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A store of `capacity` slots, all zeros, with no records.
  void use_store(uint16_t capacity);
  // Puts records 1 to n into the store, as a load would.
  void put_records(const std::vector<Fields>& records);

  // The file `name` in the temporary folder.
  std::string read_file(const std::string& name) const;
  void write_file(const std::string& name, const std::string& bytes) const;
  bool exists(const std::string& name) const;
  // The names in the temporary folder, and every file of it removed.
  std::vector<std::string> file_names() const;
  void empty_folder() const;
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
  std::string old_cwd_;
};

#endif  // QUORBEL_TESTS_SUPPORT_STORE_FIXTURE_H
