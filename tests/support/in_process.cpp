#include "tests/support/in_process.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/fakes/fake.h"
#include "screen/colours.h"
#include "screen/console.h"

InProcessList::InProcessList(const std::vector<Fields>& records, const std::string& keys, uint16_t current_record) {
  uint16_t slots = static_cast<uint16_t>(records.size() + 2);
  block.assign(static_cast<size_t>(slots) * kRecordSize, 0);
  fake_reset(fake);
  reset_console();
  choose_colours();
  reset_record_state();
  store_memory = block.data();
  state.capacity = slots;
  for (size_t i = 0; i < records.size(); ++i)
    std::memcpy(slot(static_cast<uint16_t>(i + 1)), record_bytes(records[i]).data(), kRecordSize);
  state.record_count = static_cast<uint16_t>(records.size());
  state.current_record = current_record;
  unpack_current_record();
  fake_set_keys(keys.data(), keys.size());
}

InProcessList::~InProcessList() { store_memory = nullptr; }

void run_command(void (*command)()) {
  try {
    command();
  } catch (const FakeProgramEnded&) {
    ADD_FAILURE() << "the command asked more than the keys answer";
  }
}

namespace {

std::string screen_text(int row, int first, int last) {
  std::string s;
  for (int c = first; c <= last; ++c) s += static_cast<char>(console.cells[row][c].ch);
  return s.erase(s.find_last_not_of(' ') + 1);
}

}  // namespace

std::string message_line() { return screen_text(5, 40, 69); }
std::string error_line() { return screen_text(6, 40, 69); }
