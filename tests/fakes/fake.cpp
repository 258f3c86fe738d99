#include "tests/fakes/fake.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "screen/console.h"

namespace {

FakePlatform in_process;

struct Init {
  Init() { fake_reset(&in_process); }
} init;

}  // namespace

void fake_take_screen(FakeScreen* s) {
  std::memcpy(s->cells, console.cells, sizeof s->cells);
  s->cursor_row = console.cursor_row;
  s->cursor_column = console.cursor_column;
  s->cursor_visible = console.cursor_visible;
  s->taken = true;
}

FakePlatform* fake = &in_process;

void fake_reset(FakePlatform* f) {
  std::memset(f, 0, sizeof *f);
  f->colour = true;
  f->os_major = 5;
  f->keep_memory_ok = true;
  f->largest_block = kStoreRequestParagraphs;
  f->clock = SystemTime{26, 10, 1990, 13, 10};
  f->free_bytes = uint64_t{1} << 40;
  f->free_bytes_known = true;
  f->printer_ready = true;
  f->printer_accepts = true;
}

void fake_set_keys(const char* keys, size_t length) {
  if (length > kFakeKeysMax) length = kFakeKeysMax;
  std::memcpy(fake->keys, keys, length);
  fake->key_count = length;
  fake->next_key = 0;
}
