// Which symbolic links Quorbel follows, and whose a file is. A link is
// followed only when it belongs to the user running Quorbel or to root, at
// every step of a chain (the rule Linux's protected_symlinks applies to
// opens in sticky folders, here for every folder and for readlink() too):
// another user's link can never turn a name of the user's into a file of
// someone else's.
#ifndef QUORBEL_PLATFORM_TRUSTED_PATH_H
#define QUORBEL_PLATFORM_TRUSTED_PATH_H

#include <sys/types.h>

#include <string>

// Whether a link (or a lock, a stream) of this owner is the user's own:
// the user running Quorbel, or root.
bool trusted_owner(uid_t uid);

// "alice (uid 1001)", or "uid 1001" for a uid without a name.
std::string owner_name(uid_t uid);

enum class PathState {
  Found,       // `path` is the file, reached through trusted links only
  Missing,     // nothing at the name, no link on the way: `path` is where it would be
  BrokenLink,  // a trusted link leads to nothing
  Untrusted,   // a link of another user on the way: `link` and `link_owner`
  Error,       // `error` says why (a loop, a name too long, no access)
};

struct ResolvedPath {
  std::string path;  // absolute, without links, "." or ".."
  std::string link;  // the untrusted link, for PathState::Untrusted
  uid_t link_owner = 0;
  int error = 0;
};

// Follows every link of `path` (taken from the current folder when
// relative) by the rule above.
PathState resolve_trusted(const std::string& path, ResolvedPath& out);

#endif  // QUORBEL_PLATFORM_TRUSTED_PATH_H
