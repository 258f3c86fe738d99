/*
 * Holds the default FakePlatform and fills it during static initialization, so tests start with
 * usable settings.
 */
#include "tests/fakes/fake.h"

#include <cstring>

namespace {

FakePlatform in_process;

struct Init {
  Init() { fake_reset(&in_process); }
} init;

}  // namespace

FakePlatform* fake = &in_process;
void (*fake_on_script_end)();
void (*fake_on_exit)();

void fake_reset(FakePlatform* f) {
  // Clears results and settings alike; only defaults other than zero need a line below.
  std::memset(f, 0, sizeof *f);
  f->colour = true;
  f->os_major = 5;
  f->keep_memory_ok = true;
  f->largest_block = kFakeLargestBlock;
  f->clock = SystemTime{26, 10, 1990, 13, 10};
  f->free_bytes = uint64_t{1} << 40;
  f->free_bytes_known = true;
  f->printer_ready = true;
  f->printer_accepts = true;
}

void fake_set_keys(const char* keys, size_t length) {
  // A longer script is cut to 65,536 bytes.
  if (length > kFakeKeysMax) length = kFakeKeysMax;
  std::memcpy(fake->keys, keys, length);
  fake->key_count = length;
  fake->next_key = 0;
}
