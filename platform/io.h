// Whole reads and writes on a descriptor: a signal that interrupts a call,
// or a short count, never ends one early.
#ifndef QUORBEL_PLATFORM_IO_H
#define QUORBEL_PLATFORM_IO_H

#include <sys/types.h>

#include <cstddef>

// Reads until `length` bytes are in or the file ends: the bytes read, or -1
// with errno set.
ssize_t read_full(int fd, void* to, size_t length);

// Writes all `length` bytes: true, or false with errno set (ENOSPC when the
// system took nothing and gave no reason).
bool write_full(int fd, const void* bytes, size_t length);

#endif  // QUORBEL_PLATFORM_IO_H
