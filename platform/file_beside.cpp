#include "platform/file_beside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/io.h"

namespace {

bool is_stream(const struct stat& st) { return S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode); }

// Writes to the stream at `path`. It is opened by name and checked again
// once open: what lies there may have changed since it was looked at.
bool write_stream(const std::string& path, std::string_view data, std::string& error) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && !is_stream(st)) {
    close(fd);
    error = "not a regular file";
    return false;
  }
  bool ok = write_full(fd, data.data(), data.size());
  int e = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) error = std::strerror(e);
  return ok;
}

}  // namespace

mode_t whole_file_mode(WholeFileKind kind, const std::string& path) {
  if (kind != WholeFileKind::Page) return 0600;
  struct stat old;
  if (stat(path.c_str(), &old) == 0) return old.st_mode & 07777;
  // umask() only sets the mask: reading it means setting it back.
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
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

bool write_whole_file(const std::string& path, std::string_view data, WholeFileKind kind, std::string& error) {
  // A link is looked at twice: itself (it is replaced unless it leads to
  // a stream), and what it leads to.
  struct stat st, target;
  bool exists = lstat(path.c_str(), &st) == 0;
  bool link = exists && S_ISLNK(st.st_mode);
  bool stream = exists && (link ? stat(path.c_str(), &target) == 0 && is_stream(target) : is_stream(st));
  if (stream) return write_stream(path, data, error);
  if (exists && !link && !S_ISREG(st.st_mode)) {
    error = "not a regular file";
    return false;
  }
  std::string temp;
  int fd = create_beside(path, temp, kind);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!write_full(fd, data.data(), data.size())) {
    error = std::strerror(errno);
    discard_beside(fd, temp);
    return false;
  }
  int e = 0;
  if (!replace_with(fd, temp, path, e)) {
    error = std::strerror(e);
    return false;
  }
  return true;
}
