// Inside the store: which file the list really is. QUORBEL.DAT may be a
// symbolic link; the list is then its target, and everything the save
// makes (the new file, the backup) and the lock lie in the target's folder.
#ifndef QUORBEL_STORE_LIST_TARGET_H
#define QUORBEL_STORE_LIST_TARGET_H

#include <limits.h>

struct ListTarget {
  char path[PATH_MAX];    // the file that holds the list
  char folder[PATH_MAX];  // the folder that holds it
};

enum class TargetState { Missing, Found, BrokenLink, Unreadable };

// Follows QUORBEL.DAT at `data_path` to the file it names.
TargetState find_list_target(const char* data_path, ListTarget* target, int* error);

// dir/name into `to`; false (and `to` empty) when it does not fit.
bool join_path(char (&to)[PATH_MAX], const char* dir, const char* name);

// The target found by the last load.
const ListTarget& list_target();

#endif  // QUORBEL_STORE_LIST_TARGET_H
