/*
 * Sets up the program's global state from given records and a key script, so a test can run one
 * command without a child process.
 */
#include "tests/support/in_process.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/fakes/fake.h"

InProcessList::InProcessList(const std::vector<Fields>& records, const std::string& keys, uint16_t current_record) {
  // Records start at slot 1: three records give five slots, with 0 and 4 left zeroed.
  uint16_t slots = static_cast<uint16_t>(records.size() + 2);
  block.assign(static_cast<size_t>(slots) * kRecordSize, 0);
  fresh_program();
  store_memory = block.data();
  state.capacity = slots;
  for (size_t i = 0; i < records.size(); ++i)
    std::memcpy(slot(static_cast<uint16_t>(i + 1)), record_bytes(records[i]).data(), kRecordSize);
  state.record_count = static_cast<uint16_t>(records.size());
  state.current_record = current_record;
  unpack_current_record();
  fake_set_keys(keys.data(), keys.size());
}

// store_memory points into `block`, which is about to be freed.
InProcessList::~InProcessList() { store_memory = nullptr; }

void run_command(void (*command)()) {
  try {
    command();
  } catch (const FakeProgramEnded&) {
    ADD_FAILURE() << "the command asked more than the keys answer";
  }
}
