#include "platform/io.h"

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
