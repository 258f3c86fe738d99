#include "tests/fakes/fake.h"

#include <cstring>

#include "screen/console.h"

bool terminal_open(char*, size_t) {
  fake->terminal_open = true;
  return true;
}

bool terminal_has_colour() { return fake->colour; }

void terminal_show(const Cell[kScreenRows][kScreenColumns], int, int, bool) {}

int terminal_read_key() {
  if (fake->next_key < fake->key_count) return fake->keys[fake->next_key++];
  if (!fake->at_script_end.taken) {
    fake_take_screen(&fake->at_script_end);
    fake->state_at_script_end = state;
    fake->categories_at_script_end = category_table;
  }
  return kKeyClosed;
}

void terminal_beep() { ++fake->bells; }

void terminal_close(const char* farewell, uint8_t attribute) {
  fake->farewell_attribute = attribute;
  fake->terminal_open = false;
  fake->terminal_restored = true;
  std::strncpy(fake->farewell, farewell, sizeof fake->farewell - 1);
}
