#include "store/data_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system.h"
#include "screen/windows.h"
#include "store/record.h"

namespace {

// Reads up to one block, going on after short reads and interruptions: the
// number of bytes read (fewer than a block only at the end of the file), or
// -1 on a read error.
ssize_t read_block(int fd, uint8_t* block) {
  ssize_t got = 0;
  while (got < kRecordSize) {
    ssize_t n = read(fd, block + got, static_cast<size_t>(kRecordSize - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += n;
  }
  return got;
}

bool write_block(int fd, const uint8_t* block) {
  ssize_t done = 0;
  while (done < kRecordSize) {
    ssize_t n = write(fd, block + done, static_cast<size_t>(kRecordSize - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

void put_u16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// The header block in record_buffer, from the state and the category table.
void build_header() {
  std::memset(record_buffer, 0, sizeof record_buffer);
  SystemTime now;
  system_clock(&now);
  Timestamp& t = state.last_update;
  t.day = static_cast<uint16_t>(now.day);
  t.month = static_cast<uint16_t>(now.month);
  t.year = static_cast<uint16_t>(now.year);
  t.hour = static_cast<uint16_t>(now.hour);
  t.minute = static_cast<uint16_t>(now.minute);
  put_u16(record_buffer + 0, state.record_count);
  record_buffer[2] = static_cast<uint8_t>(t.day);
  record_buffer[3] = static_cast<uint8_t>(t.month);
  put_u16(record_buffer + 4, t.year);
  record_buffer[6] = static_cast<uint8_t>(t.minute);
  record_buffer[7] = static_cast<uint8_t>(t.hour);
  put_u16(record_buffer + 8, kRecordSize);
  for (int k = 0; k < kCategoryCount; ++k) {
    const char* name = category_table.names[k];
    uint8_t* to = record_buffer + 10 + 10 * k;
    for (int i = 0; i < kCategoryNameLength && name[i]; ++i) to[i] = static_cast<uint8_t>(name[i]);
  }
}

// Slots 0 to record_count, each through record_buffer; false at the first
// write that does not go through whole.
bool write_list(int fd) {
  for (uint32_t n = 0; n <= state.record_count; ++n) {
    read_slot(static_cast<uint16_t>(n), record_buffer);
    if (!write_block(fd, record_buffer)) return false;
  }
  return true;
}

}  // namespace

int open_data_file() { return open(kDataFileName, O_RDONLY | O_CLOEXEC); }

LoadResult load_list(int fd) {
  state.record_count = 0;
  show_message("Loading data...");
  LoadResult result = LoadResult::Whole;
  uint16_t blocks = 0;
  while (blocks < state.capacity) {
    ssize_t got = read_block(fd, record_buffer);
    if (got < 0) result = LoadResult::ReadError;
    if (got != kRecordSize) break;
    write_slot(blocks, record_buffer);
    ++blocks;
  }
  // A whole block beyond the store's last slot is a record that did not fit;
  // the next save would drop it from the file for good.
  if (blocks == state.capacity) {
    ssize_t got = read_block(fd, record_buffer);
    if (got == kRecordSize) result = LoadResult::TooLong;
    if (got < 0) result = LoadResult::ReadError;
  }
  state.record_count = blocks > 0 ? static_cast<uint16_t>(blocks - 1) : 0;
  close(fd);
  return result;
}

bool save_list() {
  int fd = open(kTempFileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    show_error("Can't Open Output File");
    return false;
  }
  show_message("Saving Data To Disk");
  build_header();
  write_slot(0, record_buffer);
  // The flush to the disk is this platform's write verification: the file
  // counts as written only once the disk has it.
  bool written = write_list(fd) && fsync(fd) == 0;
  if (close(fd) != 0) written = false;
  if (!written) {
    unlink(kTempFileName);
    show_error("Write Error: List Not Saved");
    return false;
  }
  system_checkpoint("temp-written");
  if (!replace_data_file(kTempFileName)) {
    show_error("Can't Replace QUORBEL.DAT");
    return false;
  }
  return true;
}

bool file_exists(const char* name) {
  int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}
