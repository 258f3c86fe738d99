#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/system.h"
#include "store/data_file.h"

namespace {

constexpr const char* kBackupTempName = "QUORBEL.BK~";

// Renames are only durable once the folder itself reaches the disk.
bool flush_folder() {
  int fd = open(".", O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync a folder
  close(fd);
  return ok;
}

// The old QUORBEL.DAT becomes QUORBEL.BAK while QUORBEL.DAT stays in place:
// a second name for the old file, then that name over the older backup.
bool keep_backup_beside() {
  unlink(kBackupTempName);
  if (link(kDataFileName, kBackupTempName) != 0) return false;
  if (rename(kBackupTempName, kBackupFileName) != 0) {
    unlink(kBackupTempName);
    return false;
  }
  return true;
}

}  // namespace

bool replace_data_file(const char* temp_name) {
  if (!file_exists(kDataFileName)) {
    if (rename(temp_name, kDataFileName) != 0) {
      unlink(temp_name);
      return false;
    }
    system_checkpoint("replaced");
    flush_folder();
    return true;
  }
  if (keep_backup_beside()) {
    system_checkpoint("backup-made");
    if (rename(temp_name, kDataFileName) != 0) {
      unlink(temp_name);
      return false;
    }
  } else {
    // No hard links here: the old list moves to the backup name and the new
    // one takes its place. In between, QUORBEL.BAK and the temporary file
    // each hold a whole list.
    if (rename(kDataFileName, kBackupFileName) != 0) {
      unlink(temp_name);
      return false;
    }
    system_checkpoint("backup-made");
    if (rename(temp_name, kDataFileName) != 0) {
      // Put the old list back where it was.
      rename(kBackupFileName, kDataFileName);
      unlink(temp_name);
      return false;
    }
  }
  system_checkpoint("replaced");
  flush_folder();
  return true;
}
