#include "store/record.h"

#include <cstring>

#include "platform/system.h"

ProgramState state;
CurrentRecord current;
CategoryTable category_table;
uint8_t record_buffer[kRecordSize];
uint8_t* store_memory;

namespace {

// The block is all zero bytes as the system hands it over, and its pages
// take no memory until written: clearing it then would only cost memory.
bool store_untouched;

}  // namespace

void read_slot(uint16_t k, uint8_t* buffer) { std::memcpy(buffer, slot(k), kRecordSize); }

void write_slot(uint16_t k, const uint8_t* buffer) { std::memcpy(slot(k), buffer, kRecordSize); }

void reset_record_state() {
  state = ProgramState{};
  current = CurrentRecord{};
  category_table = CategoryTable{};
  std::memset(record_buffer, 0, sizeof record_buffer);
  store_memory = nullptr;
  store_untouched = false;
}

StoreResult obtain_record_store() {
  uint8_t* block = nullptr;
  uint16_t largest = 0;
  uint16_t paragraphs = kStoreRequestParagraphs;
  if (!system_allocate_block(paragraphs, &block, &largest)) {
    paragraphs = largest;
    if (!system_allocate_block(paragraphs, &block, &largest)) return StoreResult::Refused;
  }
  // A block smaller than one slot cannot even hold the header image.
  if (capacity_for(paragraphs) == 0) return StoreResult::Refused;
  store_memory = block;
  store_untouched = true;
  state.store_paragraphs = paragraphs;
  // The program's memory is modelled as one address space from 0: the
  // program's own kept paragraphs first, the store right after them.
  state.store_base = static_cast<uint32_t>(kProgramParagraphs) * kParagraph;
  return StoreResult::Obtained;
}

void clear_store() {
  if (store_untouched) {
    store_untouched = false;
    return;
  }
  std::memset(store_memory, 0, static_cast<size_t>(state.capacity) * kRecordSize);
}

namespace {

// Copies a full-width field into its one-byte-longer buffer; the buffer's
// terminating byte is left alone.
template <size_t N, size_t M>
void unpack_field(char (&to)[N], const char (&from)[M]) {
  static_assert(N == M + 1, "a working copy is one byte longer than its field");
  std::memcpy(to, from, M);
}

}  // namespace

void unpack_header() {
  read_slot(0, record_buffer);
  FileHeader h;
  std::memcpy(&h, record_buffer, sizeof h);
  Timestamp& t = state.last_update;
  t.day = h.day;
  t.month = h.month;
  t.year = static_cast<uint16_t>(h.year[0] | h.year[1] << 8);
  t.minute = h.minute;
  t.hour = h.hour;
  for (int k = 0; k < kCategoryCount; ++k) {
    char* to = category_table.names[k];
    // At most 10 bytes, up to and including the first 0 byte.
    for (int i = 0; i < kCategoryNameLength; ++i) {
      to[i] = h.category_names[k][i];
      if (to[i] == 0) break;
    }
  }
}

void unpack_current_record() {
  uint16_t n = state.current_record;
  if (n == 0) {
    unpack_header();
    return;
  }
  if (n >= state.capacity) return;
  const AddressRecord& r = *record_slot(n);
  unpack_field(current.last_name, r.last_name);
  unpack_field(current.first_name, r.first_name);
  unpack_field(current.middle_name, r.middle_name);
  unpack_field(current.address, r.address);
  unpack_field(current.city, r.city);
  unpack_field(current.state, r.state);
  unpack_field(current.zip_code, r.zip_code);
  unpack_field(current.phone_number, r.phone_number);
  unpack_field(current.birthday, r.birthday);
  unpack_field(current.notes, r.notes);
  current.categories = r.categories;
}
