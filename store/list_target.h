// Inside the store: which file the list really is. QUORBEL.DAT may be a
// symbolic link; the list is then its target, and everything the save
// makes (the new file, the backup, the companions) and the lock lie in the
// target's folder, named after the target: a target NAME.DAT (any case) or
// NAME has NAME.BAK, NAME.LCK, NAME.IDX beside it, so that two lists linked
// from one folder never share a backup or a lock. A link is followed only
// when it is the user's own or root's (platform/trusted_path.h).
#ifndef QUORBEL_STORE_LIST_TARGET_H
#define QUORBEL_STORE_LIST_TARGET_H

#include <limits.h>
#include <sys/types.h>

struct ListTarget {
  char path[PATH_MAX];    // the file that holds the list
  char folder[PATH_MAX];  // the folder that holds it
  char stem[PATH_MAX];    // folder/NAME: the backup, the lock and the companions are NAME.<ext>
};

enum class TargetState { Missing, Found, BrokenLink, Unreadable, Untrusted };

// Follows QUORBEL.DAT at `data_path` to the file it names. For Untrusted,
// `*owner` is the owner of the link that was not followed.
TargetState find_list_target(const char* data_path, ListTarget* target, int* error, uid_t* owner);

// dir/name into `to`; false (and `to` empty) when it does not fit.
bool join_path(char (&to)[PATH_MAX], const char* dir, const char* name);
// The stem of the target with ".<extension>" into `to`.
bool stem_path(char (&to)[PATH_MAX], const char* extension);

// The target found by the last load.
const ListTarget& list_target();

// Gives a file the save or the lock made the list's owner and group (for a
// new list, its folder's, unless others may write in that folder), as far
// as the saver may set them: a save or a lock under sudo leaves the user
// files of their own.
void give_to_list_owner(int fd);
// Whether a file of this owner counts as made for the list: the user's
// own, or, for root, the list's owner's.
bool owned_for_list(uid_t uid);

#endif  // QUORBEL_STORE_LIST_TARGET_H
