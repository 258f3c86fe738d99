#include "platform/io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

ssize_t read_full(int fd, void* to, size_t length) {
  auto* at = static_cast<char*>(to);
  size_t got = 0;
  while (got < length) {
    ssize_t n = read(fd, at + got, length - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

bool write_full(int fd, const void* bytes, size_t length) {
  auto* at = static_cast<const char*>(bytes);
  while (length > 0) {
    ssize_t n = write(fd, at, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    at += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

WholeFile::~WholeFile() {
  if (mapped_ != nullptr) munmap(mapped_, mapped_size_);
}

std::string_view WholeFile::bytes() const {
  if (mapped_ != nullptr) return std::string_view(static_cast<const char*>(mapped_), mapped_size_);
  return read_;
}

int read_whole(int fd, WholeFile& out) {
  struct stat st;
  bool known = fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) return EISDIR;
  if (known && S_ISREG(st.st_mode) && st.st_size > 0) {
    void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      out.mapped_ = p;
      out.mapped_size_ = static_cast<size_t>(st.st_size);
      return 0;
    }
  }
  std::string& text = out.read_;
  size_t used = 0;
  text.resize(65536);
  for (;;) {
    if (used == text.size()) text.resize(text.size() * 2);
    ssize_t n = read_full(fd, &text[used], text.size() - used);
    if (n < 0) return errno;
    used += static_cast<size_t>(n);
    if (used < text.size()) break;
  }
  text.resize(used);
  return 0;
}

int read_whole_file(const std::string& path, WholeFile& out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int e = read_whole(fd, out);
  close(fd);
  return e;
}
