/*
 * Resolves a path name by name and refuses links owned by anyone but root or the effective user.
 * resolve_trusted keeps the names still to visit in a queue and the link-free part already walked
 * in a string. A link's target goes back into the queue, so its own names pass the same checks.
 */
#include "platform/trusted_path.h"

#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

bool trusted_owner(uid_t uid) { return uid == 0 || uid == geteuid(); }

std::string owner_name(uid_t uid) {
  std::vector<char> buffer(16384);
  struct passwd entry, *found = nullptr;
  std::string id = "uid " + std::to_string(uid);
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return id;
  return std::string(found->pw_name) + " (" + id + ")";
}

namespace {

// The names of `path` between its slashes, appended in order.
void split_into(const std::string& path, std::deque<std::string>& parts, bool front) {
  std::deque<std::string> names;
  size_t at = 0;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    if (slash > at) names.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  if (front)
    parts.insert(parts.begin(), names.begin(), names.end());
  else
    parts.insert(parts.end(), names.begin(), names.end());
}

}  // namespace

PathState resolve_trusted(const std::string& path, ResolvedPath& out) {
  out = ResolvedPath{};
  std::deque<std::string> parts;
  if (path.empty() || path[0] != '/') {
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) {
      out.error = errno;
      return PathState::Error;
    }
    split_into(here, parts, false);
  }
  split_into(path, parts, false);
  std::string done;  // "" is the root
  int links = 0;
  while (!parts.empty()) {
    std::string name = parts.front();
    parts.pop_front();
    if (name == ".") continue;
    // No link is left in done, so cutting its last name gives the real parent: "/a/b" becomes
    // "/a", "/a" becomes "", and the root stays the root.
    if (name == "..") {
      size_t slash = done.rfind('/');
      done.erase(slash == std::string::npos ? 0 : slash);
      continue;
    }
    std::string next = done + "/" + name;
    if (next.size() >= PATH_MAX) {
      out.error = ENAMETOOLONG;
      return PathState::Error;
    }
    struct stat s;
    if (lstat(next.c_str(), &s) != 0) {
      out.error = errno;
      if (errno != ENOENT) return PathState::Error;
      out.path = next;
      for (const std::string& rest : parts) out.path += "/" + rest;
      return links > 0 ? PathState::BrokenLink : PathState::Missing;
    }
    if (S_ISLNK(s.st_mode)) {
      if (!trusted_owner(s.st_uid)) {
        out.link = next;
        out.link_owner = s.st_uid;
        return PathState::Untrusted;
      }
      // Counts links over the whole path, so a loop ends with ELOOP at the 41st.
      if (++links > 40) {
        out.error = ELOOP;
        return PathState::Error;
      }
      char to[PATH_MAX];
      // readlink writes no terminator; the byte held back is for the 0 set below.
      ssize_t n = readlink(next.c_str(), to, sizeof to - 1);
      if (n < 0) {
        out.error = errno;
        return PathState::Error;
      }
      to[n] = 0;
      // For /a/l/x with l leading to b/c, done stays "/a" and the queue becomes b, c, x; an
      // absolute target starts again from the root.
      if (to[0] == '/') done.clear();
      split_into(to, parts, true);
      continue;
    }
    // Only a name with more after it has to be a folder; the last may be of another kind.
    if (!parts.empty() && !S_ISDIR(s.st_mode)) {
      out.error = ENOTDIR;
      return PathState::Error;
    }
    done = next;
  }
  out.path = done.empty() ? "/" : done;
  return PathState::Found;
}
