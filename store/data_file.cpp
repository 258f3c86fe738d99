#include "store/data_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <string>

#include "platform/io.h"
#include "platform/system.h"
#include "platform/trusted_path.h"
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

// The folder and the stem of `to->path`: NAME.DAT (any case) and NAME both
// give the stem NAME.
void name_parts(ListTarget* to) {
  std::memcpy(to->folder, to->path, sizeof to->path);
  char* slash = std::strrchr(to->folder, '/');
  if (slash == to->folder) slash[1] = 0; else *slash = 0;
  std::memcpy(to->stem, to->path, sizeof to->path);
  size_t n = std::strlen(to->stem);
  const char* base = std::strrchr(to->stem, '/') + 1;
  if (n >= 4 && to->stem + n - 4 > base && strcasecmp(to->stem + n - 4, ".DAT") == 0) to->stem[n - 4] = 0;
}

std::string problem;  // the last load's, in full

// An open-file-description lock: the kernel lets go of it when the process
// ends however it ends, so a crash never leaves a stale lock; it also works
// over NFS.
bool lock_on(int fd, int* error) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
  *error = errno;
  return false;
}

// A lock file nobody else can open: a new one, locked, then renamed over
// the untrusted one. In a sticky or read-only folder the untrusted one
// cannot be replaced: it is then used as it is if it can be locked (the
// user's other Quorbels lock it too), and otherwise the list is read-only,
// with the file and its owner named rather than "open elsewhere".
ReadOnlyReason replace_lock(const char* path, int old_fd, const std::string& why, int* error) {
  char temp[PATH_MAX];
  if (!stem_path(temp, "XXXXXX.LK~")) return ReadOnlyReason::NoLock;
  // The unique part follows the stem's "-", as the save's new files do.
  temp[std::strlen(temp) - 11] = '-';
  int fd = mkostemps(temp, 4, O_CLOEXEC);
  if (fd >= 0) {
    give_to_list_owner(fd);
    if (lock_on(fd, error) && rename(temp, path) == 0) {
      if (old_fd >= 0) close(old_fd);
      lock_fd = fd;
      return ReadOnlyReason::None;
    }
    unlink(temp);
    close(fd);
  }
  if (old_fd >= 0 && lock_on(old_fd, error)) {
    lock_fd = old_fd;
    return ReadOnlyReason::None;
  }
  *error = 0;
  if (old_fd >= 0) close(old_fd);
  problem = std::string(path) + " " + why + ", and it cannot be replaced";
  return ReadOnlyReason::UntrustedLock;
}

// The lock file is never deleted: deleting it would let a second program
// lock a new file of the same name while the first holds the old. A lock
// file that is not made for the list (another user's) or that others may
// open (anyone who can read it can hold a lock on it) is not trusted: a
// lock held on it says nothing about another Quorbel.
ReadOnlyReason take_lock(int* error) {
  char path[PATH_MAX];
  if (!stem_path(path, "LCK")) return ReadOnlyReason::NoLock;
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = open(path, flags | O_CREAT | O_EXCL, 0600);
  if (fd >= 0) {
    give_to_list_owner(fd);
  } else if (errno == EEXIST) {
    fd = open(path, flags);
    struct stat s;
    std::string why;
    if (fd < 0 && errno != ELOOP && errno != EACCES && errno != EPERM) {
      *error = errno;
      return ReadOnlyReason::NoLock;
    }
    if (fd < 0 || fstat(fd, &s) != 0) {
      struct stat seen;
      why = lstat(path, &seen) == 0 ? "(" + std::string(S_ISLNK(seen.st_mode) ? "a link" : "a file") + " of " +
                                          owner_name(seen.st_uid) + ") is not trusted"
                                    : "is not trusted";
    } else if (!S_ISREG(s.st_mode)) {
      close(fd);
      return ReadOnlyReason::NoLock;
    } else if (!owned_for_list(s.st_uid)) {
      why = "(a file of " + owner_name(s.st_uid) + ") is not trusted";
    } else if ((s.st_mode & 077) != 0) {
      why = "(others may open it) is not trusted";
    }
    if (!why.empty()) return replace_lock(path, fd, why, error);
  } else {
    *error = errno;
    return ReadOnlyReason::NoLock;
  }
  if (!lock_on(fd, error)) {
    close(fd);
    return *error == EAGAIN || *error == EACCES ? ReadOnlyReason::Locked : ReadOnlyReason::NoLock;
  }
  lock_fd = fd;
  return ReadOnlyReason::None;
}

// The owner and group a file made for the list takes: the list's, or for
// a new list its folder's, unless others may write in that folder (where
// its owner is nobody the list belongs to). False when there is neither.
bool list_owner(uid_t* uid, gid_t* gid) {
  struct stat s;
  if (lstat(target.path, &s) == 0 && S_ISREG(s.st_mode)) {
    *uid = s.st_uid;
    *gid = s.st_gid;
    return true;
  }
  if (stat(target.folder, &s) == 0 && (s.st_mode & S_IWOTH) == 0) {
    *uid = s.st_uid;
    *gid = s.st_gid;
    return true;
  }
  return false;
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
  name_parts(&target);
  read_only = false;
  release_list_lock();
  return true;
}

void give_to_list_owner(int fd) {
  uid_t uid;
  gid_t gid;
  if (!list_owner(&uid, &gid)) return;
  if (fchown(fd, uid, gid) != 0 && fchown(fd, static_cast<uid_t>(-1), gid) != 0) {
    // Neither is the saver's to set: the file stays the saver's own.
  }
}

bool owned_for_list(uid_t uid) {
  if (uid == geteuid()) return true;
  uid_t owner;
  gid_t group;
  return geteuid() == 0 && list_owner(&owner, &group) && owner == uid;
}

const std::string& list_problem() { return problem; }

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
    case ReadOnlyReason::ForeignLink: return "Link Not Yours: Read Only";
    case ReadOnlyReason::UntrustedLock: return "Lock File Not Trusted";
  }
  return "";
}

namespace {

// The store's pages a list of `size` bytes will fill, made ready in one
// call rather than a fault each (a system without MADV_POPULATE_WRITE
// faults them as before).
void make_store_ready(off_t size) {
#ifdef MADV_POPULATE_WRITE
  if (size <= 0) return;
  const size_t room = static_cast<size_t>(state.capacity) * kRecordSize;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from = reinterpret_cast<uintptr_t>(store_memory) & ~(page - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(store_memory) + std::min(room, static_cast<size_t>(size));
  madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)size;
#endif
}

}  // namespace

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
  LoadResult result{false, ReadOnlyReason::None, 0, 0};
  auto fail = [&result](ReadOnlyReason reason, int error) {
    if (result.read_only != ReadOnlyReason::None) return;
    result.read_only = reason;
    result.error = error;
  };

  int error = 0;
  uid_t link_owner = 0;
  problem.clear();
  switch (find_list_target(data_path, &target, &error, &link_owner)) {
    case TargetState::Missing: break;
    case TargetState::Untrusted:
      result.found = true;
      fail(ReadOnlyReason::ForeignLink, 0);
      problem = std::string(data_path) + " leads through a link of " + owner_name(link_owner) + ", not followed";
      break;
    case TargetState::Found: result.found = true; break;
    case TargetState::BrokenLink: result.found = true; fail(ReadOnlyReason::BrokenLink, 0); break;
    case TargetState::Unreadable: result.found = true; fail(ReadOnlyReason::Unreadable, error); break;
  }
  if (lock) {
    int lock_error = 0;
    fail(take_lock(&lock_error), lock_error);
  }
  if (result.found && result.read_only != ReadOnlyReason::BrokenLink) {
    // Without blocking: a FIFO with no writer would hold the program here.
    // Another user's link is read as any reader of it would read it, and
    // never saved.
    int fd = open(result.read_only == ReadOnlyReason::ForeignLink ? data_path : target.path,
                  O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
      make_store_ready(s.st_size);
      ReadResult read = read_list(fd);
      // An incomplete last block is no record: the next save leaves it out
      // (the backup keeps it once), and the caller says so.
      if (read == ReadResult::Whole && s.st_size % kRecordSize != 0)
        result.stray_bytes = static_cast<size_t>(s.st_size % kRecordSize);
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

bool list_companion_path(const char* extension, char (&path)[PATH_MAX]) { return stem_path(path, extension); }

std::string list_companion(const char* extension) {
  char path[PATH_MAX];
  return list_companion_path(extension, path) ? std::string(path) : std::string();
}

bool stem_path(char (&to)[PATH_MAX], const char* extension) {
  const ListTarget& t = list_target();
  size_t n = std::strlen(t.stem);
  size_t e = std::strlen(extension);
  to[0] = 0;
  if (n + 1 + e + 1 > sizeof to) return false;
  std::memcpy(to, t.stem, n);
  to[n] = '.';
  std::memcpy(to + n + 1, extension, e + 1);
  return true;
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


TargetState find_list_target(const char* path, ListTarget* to, int* error, uid_t* owner) {
  std::snprintf(to->path, sizeof to->path, "%s", path);
  name_parts(to);
  struct stat s;
  if (lstat(path, &s) != 0) {
    *error = errno;
    return errno == ENOENT ? TargetState::Missing : TargetState::Unreadable;
  }
  if (!S_ISLNK(s.st_mode)) return TargetState::Found;
  ResolvedPath resolved;
  PathState state = resolve_trusted(path, resolved);
  if (state == PathState::Untrusted) {
    *owner = resolved.link_owner;
    return TargetState::Untrusted;
  }
  if (state == PathState::BrokenLink || state == PathState::Missing) return TargetState::BrokenLink;
  if (state == PathState::Error || resolved.path.size() >= sizeof to->path) {
    *error = state == PathState::Error ? resolved.error : ENAMETOOLONG;
    return TargetState::Unreadable;
  }
  std::memcpy(to->path, resolved.path.c_str(), resolved.path.size() + 1);
  name_parts(to);
  return TargetState::Found;
}
