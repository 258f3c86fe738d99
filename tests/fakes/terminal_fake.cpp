#include "tests/fakes/fake.h"

#include <cstring>

bool terminal_open(char*, size_t) {
  fake->terminal_open = true;
  return true;
}

bool terminal_has_colour() { return fake->colour; }

void terminal_show(const Cell[kScreenRows][kScreenColumns], int, int, bool) {}

int terminal_read_key() {
  // A 0 and the byte after it arrive as the real terminal gives a key
  // without a character code: one key with its scan code, which read_key
  // hands out as the two bytes.
  if (fake->next_key + 1 < fake->key_count && fake->keys[fake->next_key] == 0) {
    fake->next_key += 2;
    return kKeyScanFlag | fake->keys[fake->next_key - 1];
  }
  if (fake->next_key < fake->key_count) return fake->keys[fake->next_key++];
  if (fake_on_script_end) fake_on_script_end();
  return kKeyClosed;
}

void terminal_beep() { ++fake->bells; }

void terminal_close(const char* farewell, uint8_t attribute) {
  fake->farewell_attribute = attribute;
  fake->terminal_open = false;
  fake->terminal_restored = true;
  std::strncpy(fake->farewell, farewell, sizeof fake->farewell - 1);
}
