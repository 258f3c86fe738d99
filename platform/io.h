// Whole reads and writes on a descriptor: a signal that interrupts a call,
// or a short count, never ends one early.
#ifndef QUORBEL_PLATFORM_IO_H
#define QUORBEL_PLATFORM_IO_H

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

// Reads until `length` bytes are in or the file ends: the bytes read, or -1
// with errno set.
ssize_t read_full(int fd, void* to, size_t length);

// Writes all `length` bytes: true, or false with errno set (ENOSPC when the
// system took nothing and gave no reason).
bool write_full(int fd, const void* bytes, size_t length);

// The whole content of a file. A regular file is mapped read-only, without
// populating the mapping up front: a reader's faults each map a run of
// pages in, which costs less than populating every page before the first is
// read. Anything else (a pipe, a terminal) is read into memory.
class WholeFile {
 public:
  WholeFile() = default;
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;
  ~WholeFile();
  std::string_view bytes() const;

 private:
  friend int read_whole(int fd, WholeFile& out);
  std::string read_;
  void* mapped_ = nullptr;
  size_t mapped_size_ = 0;
};

// Reads the file open on `fd` whole into `out` (which must be empty), and
// leaves `fd` open: 0, or the errno of the failure (EISDIR for a folder).
int read_whole(int fd, WholeFile& out);

// The same for the file at `path`, opened and closed here.
int read_whole_file(const std::string& path, WholeFile& out);

#endif  // QUORBEL_PLATFORM_IO_H
