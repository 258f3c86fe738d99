/*
 * Moves bytes between descriptors and memory, through loops that carry on after interruptions and
 * short counts or through a read-only mapping. The whole-file and small-file readers are both
 * built on read_full and rely on its promise that a count below the length asked for means the end
 * of the file. Failures travel as errno values, saved before a close can change them.
 */
#include "platform/io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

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
      // A count of 0 leaves errno as some earlier call set it, so a value is put there for the
      // caller to report.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    at += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

std::string_view WholeFile::bytes() const { return read_; }

std::string WholeFile::release() { return std::move(read_); }

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  // Assigning an object to itself would otherwise unmap its own pages and lose them.
  if (this != &other) {
    unmap();
    // The source is left null and 0, so the unmap in its destructor does nothing and the pages are
    // released once.
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() { unmap(); }

void MappedFile::unmap() {
  if (data_ != nullptr) munmap(const_cast<char*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

int map_whole(int fd, size_t size, MappedFile& out) {
  // An earlier mapping in `out` is released first, so a failure leaves it empty.
  out = MappedFile();
  if (size == 0) return EINVAL;
  void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) return errno;
  out.data_ = static_cast<const char*>(p);
  out.size_ = size;
  return 0;
}

int read_whole(int fd, WholeFile& out) {
  struct stat st;
  bool known = fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) return EISDIR;
  std::string& text = out.read_;
  size_t used = 0;
  // One byte more than a regular file's size finds its end (or what was
  // added meanwhile) in the same read.
  text.resize(known && S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 65536);
  for (;;) {
    // Reached when a file grew or has no size to go by. With 10 bytes by fstat the buffer is 11;
    // if 30 are there, it fills at 11 and 22 and ends at 30 of 44.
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

SmallFile read_small_file(const std::string& path, size_t limit, std::string& text, int& error) {
  text.clear();
  error = 0;
  // Without blocking: opening a FIFO would wait for a writer.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return error == ENOENT || error == ENOTDIR ? SmallFile::Missing : SmallFile::Failed;
  }
  struct stat s;
  SmallFile result = SmallFile::Read;
  if (fstat(fd, &s) != 0) {
    error = errno;
    result = SmallFile::Failed;
  } else if (!S_ISREG(s.st_mode)) {
    result = SmallFile::NotRegular;
  } else {
    // One byte more than the limit tells a file that is too long, whatever
    // its size says.
    text.resize(limit + 1);
    ssize_t n = read_full(fd, &text[0], limit + 1);
    if (n < 0) {
      error = errno;
      result = SmallFile::Failed;
      // Without this the -1 would become an enormous size in the resize below.
      n = 0;
    }
    text.resize(static_cast<size_t>(n));
    // With a limit of 1024, 1024 bytes pass and a 1025th makes it too long.
    if (text.size() > limit) result = SmallFile::TooLong;
  }
  close(fd);
  if (result != SmallFile::Read) text.clear();
  return result;
}

std::string small_file_problem(SmallFile result, size_t limit, int error) {
  switch (result) {
    case SmallFile::Read: return "";
    case SmallFile::Missing: return "no such file";
    case SmallFile::NotRegular: return "not a regular file";
    case SmallFile::TooLong: return "longer than " + std::to_string(limit / 1024) + " KiB";
    case SmallFile::Failed: return std::strerror(error);
  }
  return "";
}
