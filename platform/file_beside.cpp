#include "platform/file_beside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/io.h"
#include "platform/trusted_path.h"

mode_t whole_file_mode(WholeFileKind kind, const std::string& path) {
  struct stat old;
  if (kind == WholeFileKind::Page && lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
      old.st_uid == geteuid())
    return old.st_mode & 0777;
  return 0600;
}

int create_beside(const std::string& path, std::string& temp) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::vector<char> pattern(folder.begin(), folder.end());
  for (char c : "/." + name + ".XXXXXX") pattern.push_back(c);
  pattern.push_back(0);
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  temp = pattern.data();
  return fd;
}

int create_beside(const std::string& path, std::string& temp, WholeFileKind kind) {
  mode_t mode = whole_file_mode(kind, path);
  int fd = create_beside(path, temp);
  if (fd >= 0 && mode != 0600) fchmod(fd, mode);
  return fd;
}

bool replace_with(int fd, const std::string& temp, const std::string& path, int& error) {
  bool ok = fsync(fd) == 0;
  error = ok ? 0 : errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) unlink(temp.c_str());
  return ok;
}

void discard_beside(int fd, const std::string& temp) {
  close(fd);
  unlink(temp.c_str());
}

namespace {

bool is_stream(const struct stat& s) { return S_ISFIFO(s.st_mode) || S_ISCHR(s.st_mode); }

const char* stream_kind(const struct stat& s) { return S_ISFIFO(s.st_mode) ? "a FIFO" : "a device"; }

// Opens the stream at `path` (no link left on the way) for writing: never
// one of another user's, and never waiting for a reader that is not there
// unless the FIFO is the user's own.
int open_stream(const std::string& path, const struct stat& seen, bool through_proc, std::string& error) {
  if (!trusted_owner(seen.st_uid)) {
    error = std::string(stream_kind(seen)) + " of " + owner_name(seen.st_uid) + ", not written";
    return -1;
  }
  int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (through_proc ? 0 : O_NOFOLLOW);
  int fd = open(path.c_str(), flags | O_NONBLOCK);
  if (fd < 0 && errno == ENXIO && S_ISFIFO(seen.st_mode) && seen.st_uid == geteuid()) {
    // The user's own FIFO with no reader yet: wait for one, as a shell's > does.
    fd = open(path.c_str(), flags);
  }
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  struct stat now;
  if (fstat(fd, &now) != 0 || now.st_dev != seen.st_dev || now.st_ino != seen.st_ino || !trusted_owner(now.st_uid)) {
    close(fd);
    error = "changed while it was opened, not written";
    return -1;
  }
  int status = fcntl(fd, F_GETFL);
  if (status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

}  // namespace

bool open_output(const std::string& path, WholeFileKind kind, OutputFile& out, std::string& error) {
  out = OutputFile{};
  out.path = path;
  struct stat s;
  bool exists = lstat(path.c_str(), &s) == 0;
  if (exists && S_ISLNK(s.st_mode)) {
    // A link to a stream is that stream, when every link on the way is
    // trusted; a link to anything else is replaced, never written through.
    ResolvedPath resolved;
    struct stat target;
    PathState state = resolve_trusted(path, resolved);
    if (state == PathState::Found && lstat(resolved.path.c_str(), &target) == 0 && is_stream(target)) {
      out.fd = open_stream(resolved.path, target, false, error);
      return out.fd >= 0;
    }
    // /dev/stdout and /proc/self/fd/N end in the kernel's own links to a
    // pipe or a socket, which name no path: trusted links all the way, the
    // kernel follows the last.
    if (state == PathState::BrokenLink && stat(path.c_str(), &target) == 0 && is_stream(target)) {
      out.fd = open_stream(path, target, true, error);
      return out.fd >= 0;
    }
    exists = false;
  }
  if (exists && is_stream(s)) {
    out.fd = open_stream(path, s, false, error);
    return out.fd >= 0;
  }
  if (exists && !S_ISREG(s.st_mode)) {
    error = "not a regular file";
    return false;
  }
  out.fd = create_beside(path, out.temp, kind);
  if (out.fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

bool finish_output(OutputFile& out, std::string& error) {
  int fd = out.fd;
  out.fd = -1;
  if (out.temp.empty()) {
    if (close(fd) != 0) {
      error = std::strerror(errno);
      return false;
    }
    return true;
  }
  int e = 0;
  if (!replace_with(fd, out.temp, out.path, e)) {
    error = std::strerror(e);
    return false;
  }
  return true;
}

void abandon_output(OutputFile& out) {
  if (out.fd < 0) return;
  if (out.temp.empty())
    close(out.fd);
  else
    discard_beside(out.fd, out.temp);
  out.fd = -1;
}

bool write_whole_file(const std::string& path, std::string_view data, WholeFileKind kind, std::string& error) {
  OutputFile out;
  if (!open_output(path, kind, out, error)) return false;
  if (!write_full(out.fd, data.data(), data.size())) {
    error = std::strerror(errno);
    abandon_output(out);
    return false;
  }
  return finish_output(out, error);
}
