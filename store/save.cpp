// The save: a new file that only this process can have made, flushed to
// the disk, then put in the list's place with the old list kept as the
// backup. No name is ever opened that another user could have turned into a
// link: the new files are created exclusively under unique names, and the
// fixed names (the backup, the list) are only ever the target of a rename,
// which replaces a link rather than following it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/io.h"
#include "platform/system.h"
#include "platform/trusted_path.h"
#include "store/data_file.h"
#include "store/identity.h"
#include "store/kept_cards.h"
#include "store/list_target.h"
#include "store/record.h"

namespace {

int save_error;
std::string save_file;  // the file behind the last failure, with its owner if not the saver's

// Names the file a failure is about, and its owner when that is someone else.
void blame(const char* path) {
  save_file = path;
  struct stat s;
  if (lstat(path, &s) == 0 && s.st_uid != geteuid())
    save_file.append(", ")
        .append(S_ISLNK(s.st_mode) ? "a link" : S_ISDIR(s.st_mode) ? "a folder" : "a file")
        .append(" of ")
        .append(owner_name(s.st_uid));
}

void put_u16(uint8_t (&at)[2], uint16_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// The header block in slot 0, from the state, the category table and the clock.
void build_header() {
  SystemTime now;
  system_clock(&now);
  Timestamp& t = state.last_update;
  t = Timestamp{static_cast<uint16_t>(now.day), static_cast<uint16_t>(now.month), static_cast<uint16_t>(now.year),
                static_cast<uint16_t>(now.hour), static_cast<uint16_t>(now.minute)};
  FileHeader h{};
  put_u16(h.count, state.record_count);
  h.day = static_cast<uint8_t>(t.day);
  h.month = static_cast<uint8_t>(t.month);
  put_u16(h.year, t.year);
  h.minute = static_cast<uint8_t>(t.minute);
  h.hour = static_cast<uint8_t>(t.hour);
  put_u16(h.record_size, kRecordSize);
  for (int k = 0; k < kCategoryCount; ++k)
    for (int i = 0; i < kCategoryNameLength && category_table.names[k][i]; ++i)
      h.category_names[k][i] = category_table.names[k][i];
  std::memcpy(slot(0), &h, sizeof h);
}

bool write_all(int fd, const uint8_t* bytes, size_t length) {
  if (write_full(fd, bytes, length)) return true;
  save_error = errno;
  return false;
}

// A new, empty regular file of this process beside the list, named
// STEM-XXXXXX.<suffix> with a unique middle (QUORBEL-XXXXXX.TM~): its
// descriptor (the name in `path`), or -1.
int create_unique(const char* folder, const char* suffix, char (&path)[PATH_MAX]) {
  char name[16];
  std::snprintf(name, sizeof name, "XXXXXX.%s", suffix);
  if (!stem_path(path, name)) {
    save_error = ENAMETOOLONG;
    return -1;
  }
  path[std::strlen(path) - std::strlen(name) - 1] = '-';
  int fd = mkostemps(path, static_cast<int>(std::strlen(suffix)) + 1, O_CLOEXEC);
  if (fd < 0) {
    save_error = errno;
    blame(folder);
  }
  return fd;
}

constexpr const char* kAclAttribute = "system.posix_acl_access";

// The old file's mode, owner, group and access control list on a new file;
// the owner and group only where the saver may set them, so that a save
// under sudo gives the user back a list of their own. The list goes after
// the mode, which would otherwise widen its mask.
void carry_over(int fd, const char* old_path, const struct stat& old) {
  bool owner_kept = fchown(fd, old.st_uid, old.st_gid) == 0;
  if (!owner_kept && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Neither is the saver's to set: the new file stays the saver's own.
  }
  fchmod(fd, old.st_mode & 07777);
  char acl[4096];
  ssize_t n = lgetxattr(old_path, kAclAttribute, acl, sizeof acl);
  if (n > 0) fsetxattr(fd, kAclAttribute, acl, static_cast<size_t>(n), 0);
}

// A flushed copy of the old list under a unique name, for file systems that
// cannot give a file a second name.
bool copy_old_list(const char* from_path, const struct stat& old, char (&to_path)[PATH_MAX], const char* folder) {
  int from = open(from_path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (from < 0) {
    save_error = errno;
    return false;
  }
  int to = create_unique(folder, "BK~", to_path);
  bool ok = to >= 0;
  uint8_t block[1 << 16];
  while (ok) {
    ssize_t n = read_full(from, block, sizeof block);
    if (n <= 0) {
      if (n < 0) save_error = errno;
      ok = n == 0;
      break;
    }
    ok = write_all(to, block, static_cast<size_t>(n));
  }
  close(from);
  if (to >= 0) {
    carry_over(to, from_path, old);
    ok = fsync(to) == 0 && ok;
    ok = close(to) == 0 && ok;
    if (!ok) unlink(to_path);
  }
  return ok;
}

// A second name for the old list, or, failing that, a copy of it; then
// that name over the older backup. The list's own name is untouched. The
// second name is the new file's with .BK~ for .TM~: link() never replaces
// a name, so one taken by anything else leaves the copy to do.
bool keep_backup(const char* path, const char* backup, const char* folder, const struct stat& old,
                 const char* new_file) {
  char temp[PATH_MAX];
  size_t n = std::strlen(new_file);
  std::memcpy(temp, new_file, n + 1);
  std::memcpy(temp + n - 3, "BK~", 3);
  if (!system_hard_link(path, temp) && !copy_old_list(path, old, temp, folder)) return false;
  if (rename(temp, backup) != 0) {
    save_error = errno;
    blame(backup);
    unlink(temp);
    return false;
  }
  return true;
}

// What a save stopped half-way (a crash, a power cut) left: new files of
// this user under this list's unique names (STEM-XXXXXX.TM~ and the like;
// another list's beside it have another stem). Only regular files that are
// the saver's own go; no link is followed.
void remove_stale_files(const char* folder) {
  const char* stem = std::strrchr(list_target().stem, '/') + 1;
  size_t s = std::strlen(stem);
  DIR* d = opendir(folder);
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    const char* name = e->d_name;
    size_t n = std::strlen(name);
    const char* end = name + s + 7;
    bool ours = n == s + 11 && std::strncmp(name, stem, s) == 0 && name[s] == '-' &&
                (std::strcmp(end, ".TM~") == 0 || std::strcmp(end, ".BK~") == 0 || std::strcmp(end, ".IX~") == 0 ||
                 std::strcmp(end, ".CR~") == 0 || std::strcmp(end, ".LK~") == 0);
    struct stat s;
    if (ours && fstatat(dirfd(d), name, &s, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(s.st_mode) &&
        s.st_uid == geteuid())
      unlinkat(dirfd(d), name, 0);
  }
  closedir(d);
}

// Renames are only durable once the folder itself reaches the disk.
void flush_folder(const char* folder) {
  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// One file of a save: its bytes go to a new file first, which then takes
// the file's name, with the old file kept under the backup's.
struct SaveFile {
  const char* extension;  // of the companion; nullptr: the list itself
  const char* backup_extension;
  const char* suffix;     // of the new file's unique name
  const uint8_t* bytes;
  size_t length;
  const std::vector<const KeptCard*>* cards;  // the kept cards: written, not bytes
  uint64_t cards_generation;
  char path[PATH_MAX];
  char backup[PATH_MAX];
  char temp[PATH_MAX];
  int fd = -1;
};

// Writes, flushes and closes the new file: Saved, or why not with
// save_error set.
SaveResult write_new_file(SaveFile& f, const char* folder, const char* old_path, bool old_exists,
                          const struct stat& old) {
  f.fd = create_unique(folder, f.suffix, f.temp);
  if (f.fd < 0) {
    f.temp[0] = 0;
    return SaveResult::CantCreate;
  }
  // A new list keeps mkostemp's 0600, and takes its folder's owner.
  if (old_exists)
    carry_over(f.fd, old_path, old);
  else
    give_to_list_owner(f.fd);
  // The flush to the disk is this platform's write verification: the file
  // counts as written only once the disk has it.
  bool written = true;
  if (f.cards == nullptr) {
    written = write_all(f.fd, f.bytes, f.length);
  } else if (!write_kept_cards(f.fd, f.cards_generation, *f.cards)) {
    save_error = errno;
    written = false;
  }
  if (written && fsync(f.fd) != 0) {
    save_error = errno;
    written = false;
  }
  if (close(f.fd) != 0 && written) {
    save_error = errno;
    written = false;
  }
  f.fd = -1;
  if (written) return SaveResult::Saved;
  unlink(f.temp);
  f.temp[0] = 0;
  return SaveResult::WriteError;
}

// A companion in its place, its old file as its backup. One that cannot be
// put in place (something that is no file holds its name) is left out:
// the list's own save goes on, and the next load knows the companion for
// another version's by its digest.
// A companion that is another version's while its backup is the list's
// own (`stale`) is replaced without becoming the backup: the backup stays
// the one that goes with the list on disk.
enum class Replaced { No, OverOld, OverStale, New };

Replaced replace_companion(SaveFile& f, const char* folder, bool stale) {
  struct stat old;
  bool old_exists = lstat(f.path, &old) == 0;
  if (old_exists && !S_ISREG(old.st_mode)) {
    unlink(f.temp);
    return Replaced::No;
  }
  if (old_exists && stale) {
    if (rename(f.temp, f.path) != 0) {
      unlink(f.temp);
      return Replaced::No;
    }
    return Replaced::OverStale;
  }
  if (old_exists && !keep_backup(f.path, f.backup, folder, old, f.temp)) {
    // Without its backup the old companion would be lost with the rename.
    unlink(f.temp);
    return Replaced::No;
  }
  if (rename(f.temp, f.path) != 0) {
    unlink(f.temp);
    return Replaced::No;
  }
  return old_exists ? Replaced::OverOld : Replaced::New;
}

// The list stayed as it was: its companions go back to what they were, so
// that the next load finds the pair that belongs together.
void restore_companion(const SaveFile& f, Replaced how) {
  if (how == Replaced::OverOld) rename(f.backup, f.path);
  // The stale one is gone; without it the next load goes to the backup.
  if (how == Replaced::New || how == Replaced::OverStale) unlink(f.path);
}

SaveResult save_files(const std::vector<const KeptCard*>* cards, uint64_t cards_generation) {
  save_error = 0;
  save_file.clear();
  if (list_is_read_only()) return SaveResult::ReadOnly;
  const ListTarget& target = list_target();

  // Whether there is an old list to keep is asked of the folder, not of the
  // file's contents: a list that cannot be read is still kept.
  struct stat old;
  bool old_exists = lstat(target.path, &old) == 0;
  if (!old_exists && errno != ENOENT) {
    save_error = errno;
    blame(target.path);
    return SaveResult::CantReplace;
  }
  if (old_exists && !S_ISREG(old.st_mode)) {
    save_error = EEXIST;
    blame(target.path);
    return SaveResult::CantReplace;
  }

  remove_stale_files(target.folder);
  build_header();
  std::string index;
  identity_file_text(cards ? cards_generation : identity_cards_generation(), identity_note(), index);

  // The companions first and the list last: a stop between two renames
  // leaves a list whose companions are the backups' (found again by their
  // digests), never a list with another list's companions taken for its own.
  SaveFile files[3] = {
      {kCardsExtension, kCardsBackupExtension, "CR~", nullptr, 0, cards, cards_generation, {}, {}, {}},
      {kIndexExtension, kIndexBackupExtension, "IX~", reinterpret_cast<const uint8_t*>(index.data()), index.size(),
       nullptr, 0, {}, {}, {}},
      {nullptr, nullptr, "TM~", store_memory, (static_cast<size_t>(state.record_count) + 1) * kRecordSize, nullptr, 0,
       {}, {}, {}},
  };
  const int first = cards ? 0 : 1;
  for (int i = first; i < 3; ++i) {
    SaveFile& f = files[i];
    bool named = f.extension ? list_companion_path(f.extension, f.path) && list_companion_path(f.backup_extension, f.backup)
                             : stem_path(f.backup, "BAK");
    if (!f.extension) std::snprintf(f.path, sizeof f.path, "%s", target.path);
    SaveResult written = SaveResult::CantCreate;
    if (!named) {
      save_error = ENAMETOOLONG;
    } else {
      written = write_new_file(f, target.folder, target.path, old_exists, old);
    }
    if (written != SaveResult::Saved) {
      for (int j = first; j < i; ++j) unlink(files[j].temp);
      return written;
    }
  }
  system_checkpoint("temp-written");

  Replaced cards_replaced = Replaced::No;
  if (cards) {
    cards_replaced = replace_companion(files[0], target.folder, cards_file_is_stale());
    system_checkpoint("cards-replaced");
  }
  Replaced index_replaced = replace_companion(files[1], target.folder, index_file_is_stale());
  system_checkpoint("index-replaced");

  SaveFile& list = files[2];
  auto fail = [&](SaveResult result) {
    unlink(list.temp);
    restore_companion(files[1], index_replaced);
    if (cards) restore_companion(files[0], cards_replaced);
    return result;
  };
  if (old_exists) {
    if (!keep_backup(target.path, list.backup, target.folder, old, list.temp)) return fail(SaveResult::CantReplace);
    system_checkpoint("backup-made");
  }
  if (rename(list.temp, target.path) != 0) {
    save_error = errno;
    blame(target.path);
    return fail(SaveResult::CantReplace);
  }
  system_checkpoint("replaced");
  flush_folder(target.folder);
  // The companions beside the list are its own now.
  set_index_file_stale(false);
  if (cards) set_cards_file_stale(false);
  // The note has reached the index, for the next job to tell.
  return SaveResult::Saved;
}

}  // namespace

SaveResult save_list() { return save_files(nullptr, 0); }

SaveResult save_list_and_cards(const std::vector<const KeptCard*>& cards) {
  return save_files(&cards, new_cards_generation());
}

const char* save_result_text(SaveResult result) {
  static std::string text;
  switch (result) {
    case SaveResult::Saved: return "";
    case SaveResult::ReadOnly: return "List Is Read Only";
    case SaveResult::CantCreate: return "Can't Open Output File";
    case SaveResult::WriteError: return "Write Error: List Not Saved";
    case SaveResult::CantReplace: break;
  }
  // The file that could not be replaced, by its name, as far as it fits.
  std::string name = save_file.empty() ? list_target().path : save_file.substr(0, save_file.rfind(", a "));
  name = name.substr(name.rfind('/') + 1);
  text = "Can't Replace " + name;
  if (text.size() > 28) text.resize(28);
  return text.c_str();
}

int last_save_error() { return save_error; }

const std::string& last_save_file() { return save_file; }
