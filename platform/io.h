// Whole reads and writes on a descriptor: a signal that interrupts a call,
// or a short count, never ends one early.
#ifndef QUORBEL_PLATFORM_IO_H
#define QUORBEL_PLATFORM_IO_H

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

// Reads until `length` bytes are in or the file ends: the bytes read, or -1
// with errno set.
ssize_t read_full(int fd, void* to, size_t length);

// Writes all `length` bytes: true, or false with errno set (ENOSPC when the
// system took nothing and gave no reason).
bool write_full(int fd, const void* bytes, size_t length);

// The whole content of a file, read into memory: a copy, so that another
// process changing or cutting the file while it is read gives the bytes
// that were there or an error, never a fault (a mapped file that shrinks
// ends the program with SIGBUS). A regular file is read in one piece of
// its size.
class WholeFile {
 public:
  WholeFile() = default;
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;
  std::string_view bytes() const;
  // The bytes themselves, for whatever must keep views of them longer than
  // this file; it is left empty.
  std::string release();

 private:
  friend int read_whole(int fd, WholeFile& out);
  std::string read_;
};

// A regular file mapped whole, read-only, for as long as this lives: its
// pages are the system's cache of the file, neither copied nor zeroed. A
// file cut short by someone else while it is mapped ends the program with
// SIGBUS, which the program catches to say so (core/); only files the
// program itself replaces by renaming (its list's companions) are mapped.
class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  MappedFile(MappedFile&& other) noexcept { *this = std::move(other); }
  MappedFile& operator=(MappedFile&& other) noexcept;
  ~MappedFile();
  std::string_view bytes() const { return std::string_view(data_, size_); }

 private:
  friend int map_whole(int fd, size_t size, MappedFile& out);
  void unmap();
  const char* data_ = nullptr;
  size_t size_ = 0;
};

// Maps the first `size` bytes (its size as fstat gave it, at least 1) of
// the regular file open on `fd`: 0, or the errno of the failure.
int map_whole(int fd, size_t size, MappedFile& out);

// Reads the file open on `fd` whole into `out` (which must be empty), and
// leaves `fd` open: 0, or the errno of the failure (EISDIR for a folder).
int read_whole(int fd, WholeFile& out);

// The same for the file at `path`, opened and closed here.
int read_whole_file(const std::string& path, WholeFile& out);

// A small file of the user's (settings, templates, the paper size) read
// whole: only a regular file, never a FIFO (which would wait for a writer)
// or a device (/dev/zero, without end), and at most `limit` bytes.
enum class SmallFile { Read, Missing, NotRegular, TooLong, Failed };
// Missing for ENOENT and ENOTDIR; Failed with the errno in `error`.
SmallFile read_small_file(const std::string& path, size_t limit, std::string& text, int& error);
// What a SmallFile other than Read means, for a message after the path.
std::string small_file_problem(SmallFile result, size_t limit, int error);

#endif  // QUORBEL_PLATFORM_IO_H
