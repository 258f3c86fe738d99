#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/system.h"
#include "store/data_file.h"

namespace {

constexpr const char* kBackupTempName = "QUORBEL.BK~";

// Renames are only durable once the folder itself reaches the disk.
void flush_folder() {
  int fd = open(".", O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool write_all(int fd, const char* bytes, ssize_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, static_cast<size_t>(length));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= n;
  }
  return true;
}

// A flushed copy of the old list under the temporary backup name, for file
// systems that cannot give a file a second name.
bool copy_old_list() {
  int from = open(kDataFileName, O_RDONLY);
  if (from < 0) return false;
  int to = open(kBackupTempName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = to >= 0;
  char block[1 << 14];
  while (ok) {
    ssize_t n = read(from, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = write_all(to, block, n);
  }
  close(from);
  if (to >= 0) {
    ok = fsync(to) == 0 && ok;
    ok = close(to) == 0 && ok;
  }
  return ok;
}

// The old QUORBEL.DAT becomes QUORBEL.BAK while QUORBEL.DAT stays in place:
// a second name for the old file (or, failing that, a copy of it), then
// that name over the older backup.
bool keep_backup_beside() {
  unlink(kBackupTempName);
  if (!system_hard_link(kDataFileName, kBackupTempName) && !copy_old_list()) {
    unlink(kBackupTempName);
    return false;
  }
  if (rename(kBackupTempName, kBackupFileName) != 0) {
    unlink(kBackupTempName);
    return false;
  }
  return true;
}

bool put_new_list_in_place(const char* temp_name) {
  if (rename(temp_name, kDataFileName) == 0) return true;
  unlink(temp_name);
  return false;
}

}  // namespace

bool replace_data_file(const char* temp_name) {
  if (!file_exists(kDataFileName)) {
    if (!put_new_list_in_place(temp_name)) return false;
  } else {
    if (!keep_backup_beside()) {
      unlink(temp_name);
      return false;
    }
    system_checkpoint("backup-made");
    if (!put_new_list_in_place(temp_name)) return false;
  }
  system_checkpoint("replaced");
  flush_folder();
  return true;
}
