#include "store/data_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/io.h"
#include "platform/system.h"
#include "store/identity.h"
#include "store/list_target.h"
#include "store/record.h"

namespace {

char folder[PATH_MAX];     // the list folder, absolute; empty until first needed
char data_path[PATH_MAX];  // folder/QUORBEL.DAT

int lock_fd = -1;
bool read_only;
ListTarget target;
IdentityLoad identity_load;

void ensure_folder() {
  if (folder[0] != 0) return;
  char here[PATH_MAX];
  if (getcwd(here, sizeof here) == nullptr) std::strcpy(here, ".");
  set_list_folder(here);
}

// An open-file-description lock: the kernel lets go of it when the process
// ends however it ends, so a crash never leaves a stale lock; it also works
// over NFS. The file is never deleted: deleting it would let a second
// program lock a new file of the same name while the first holds the old.
ReadOnlyReason take_lock(const char* dir, int* error) {
  char path[PATH_MAX];
  if (!join_path(path, dir, kLockFileName)) return ReadOnlyReason::NoLock;
  int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = errno;
    return ReadOnlyReason::NoLock;
  }
  struct stat s;
  if (fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
    close(fd);
    return ReadOnlyReason::NoLock;
  }
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    *error = errno;
    close(fd);
    return *error == EAGAIN || *error == EACCES ? ReadOnlyReason::Locked : ReadOnlyReason::NoLock;
  }
  lock_fd = fd;
  return ReadOnlyReason::None;
}


}  // namespace

bool set_list_folder(const char* dir) {
  char resolved[PATH_MAX];
  struct stat s;
  if (realpath(dir, resolved) == nullptr || stat(resolved, &s) != 0 || !S_ISDIR(s.st_mode)) return false;
  std::strcpy(folder, resolved);
  join_path(data_path, folder, kDataFileName);
  // Until a load says otherwise, the list is QUORBEL.DAT itself.
  std::memcpy(target.path, data_path, sizeof data_path);
  std::memcpy(target.folder, folder, sizeof folder);
  read_only = false;
  release_list_lock();
  return true;
}

const char* data_file_path() {
  ensure_folder();
  return data_path;
}

void release_list_lock() {
  if (lock_fd >= 0) close(lock_fd);
  lock_fd = -1;
}

bool list_is_read_only() { return read_only; }

const char* read_only_text(ReadOnlyReason reason) {
  switch (reason) {
    case ReadOnlyReason::None: return "";
    case ReadOnlyReason::Locked: return "List Open Elsewhere";
    case ReadOnlyReason::NoLock: return "Can't Lock List: Read Only";
    case ReadOnlyReason::Unreadable: return "Can't Read QUORBEL.DAT";
    case ReadOnlyReason::NotRegular: return "QUORBEL.DAT Is Not A File";
    case ReadOnlyReason::BrokenLink: return "QUORBEL.DAT: Broken Link";
    case ReadOnlyReason::TooLong: return "List Too Long: Read Only";
    case ReadOnlyReason::ReadError: return "Read Error: Read Only";
  }
  return "";
}

ReadResult read_list(int fd) {
  size_t room = static_cast<size_t>(state.capacity) * kRecordSize;
  ssize_t got = read_full(fd, store_memory, room);
  ReadResult result = ReadResult::Whole;
  if (got < 0) {
    result = ReadResult::ReadError;
    got = 0;
  } else if (static_cast<size_t>(got) == room) {
    // A whole block beyond the store's last slot is a record that did not
    // fit; saving the rest would drop it from the file for good.
    ssize_t more = read_full(fd, record_buffer, kRecordSize);
    if (more < 0) result = ReadResult::ReadError;
    if (more == kRecordSize) result = ReadResult::TooLong;
  }
  size_t blocks = static_cast<size_t>(got) / kRecordSize;
  // The bytes of an incomplete last block are no record: blank them again.
  std::memset(store_memory + blocks * kRecordSize, 0, static_cast<size_t>(got) - blocks * kRecordSize);
  state.record_count = blocks > 0 ? static_cast<uint16_t>(blocks - 1) : 0;
  return result;
}

LoadResult load_list(bool lock, bool keep_uids) {
  ensure_folder();
  release_list_lock();
  state.record_count = 0;
  LoadResult result{false, ReadOnlyReason::None, 0};
  auto fail = [&result](ReadOnlyReason reason, int error) {
    if (result.read_only != ReadOnlyReason::None) return;
    result.read_only = reason;
    result.error = error;
  };

  int error = 0;
  switch (find_list_target(data_path, &target, &error)) {
    case TargetState::Missing: break;
    case TargetState::Found: result.found = true; break;
    case TargetState::BrokenLink: result.found = true; fail(ReadOnlyReason::BrokenLink, 0); break;
    case TargetState::Unreadable: result.found = true; fail(ReadOnlyReason::Unreadable, error); break;
  }
  if (lock) {
    int lock_error = 0;
    fail(take_lock(target.folder, &lock_error), lock_error);
  }
  if (result.found && result.read_only != ReadOnlyReason::BrokenLink) {
    // Without blocking: a FIFO with no writer would hold the program here.
    int fd = open(target.path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat s;
    if (fd < 0) {
      if (errno == ENOENT) {
        result.found = false;
      } else {
        fail(ReadOnlyReason::Unreadable, errno);
      }
    } else if (fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
      fail(ReadOnlyReason::NotRegular, 0);
    } else {
      int flags = fcntl(fd, F_GETFL);
      if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      ReadResult read = read_list(fd);
      if (read == ReadResult::TooLong) fail(ReadOnlyReason::TooLong, 0);
      if (read == ReadResult::ReadError) fail(ReadOnlyReason::ReadError, errno);
      unpack_header();
    }
    if (fd >= 0) close(fd);
  }
  read_only = result.read_only != ReadOnlyReason::None;
  identity_load = load_identities(keep_uids, lock && !read_only);
  return result;
}

const IdentityLoad& last_identity_load() { return identity_load; }

std::string set_aside_damaged(const std::string& path) {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  for (int n = 0; n < 100; ++n) {
    std::string to = path + ".damaged-" + stamp + (n ? "-" + std::to_string(n) : "");
    // link() never replaces a name: nothing set aside before is lost.
    if (link(path.c_str(), to.c_str()) == 0) {
      unlink(path.c_str());
      return to;
    }
    if (errno != EEXIST) break;
  }
  return std::string();
}

bool list_companion_path(const char* extension, char (&path)[PATH_MAX]) {
  char name[32];
  std::snprintf(name, sizeof name, "QUORBEL.%s", extension);
  return join_path(path, list_target().folder, name);
}

bool list_folder_free_bytes(uint64_t* bytes) { return system_free_bytes(list_target().folder, bytes); }

const ListTarget& list_target() {
  ensure_folder();
  return target;
}

bool join_path(char (&to)[PATH_MAX], const char* dir, const char* name) {
  size_t d = std::strlen(dir);
  size_t n = std::strlen(name);
  to[0] = 0;
  if (d + 1 + n + 1 > sizeof to) return false;
  std::memcpy(to, dir, d);
  to[d] = '/';
  std::memcpy(to + d + 1, name, n + 1);
  return true;
}

TargetState find_list_target(const char* path, ListTarget* to, int* error) {
  std::memcpy(to->path, path, std::strlen(path) + 1);
  std::memcpy(to->folder, folder, sizeof folder);
  struct stat s;
  if (lstat(path, &s) != 0) {
    *error = errno;
    return errno == ENOENT ? TargetState::Missing : TargetState::Unreadable;
  }
  if (!S_ISLNK(s.st_mode)) return TargetState::Found;
  char resolved[PATH_MAX];
  if (realpath(path, resolved) == nullptr) {
    *error = errno;
    return errno == ENOENT ? TargetState::BrokenLink : TargetState::Unreadable;
  }
  std::memcpy(to->path, resolved, sizeof resolved);
  std::memcpy(to->folder, resolved, sizeof resolved);
  char* slash = std::strrchr(to->folder, '/');
  if (slash == to->folder) slash[1] = 0; else *slash = 0;
  return TargetState::Found;
}
