/*
 * Maps the system services onto direct POSIX and C library calls, keeping no state of its own
 * between them.
 */
#include "platform/system.h"

#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

int system_major_version() {
  utsname u;
  if (uname(&u) != 0) return 0;
  // atoi stops at the first dot, so "6.8.0" gives 6.
  return std::atoi(u.release);
}

// The program's own memory is the process's; there is nothing to give back.
bool system_keep_program_memory(uint16_t) { return true; }

bool system_allocate_block(uint16_t paragraphs, uint8_t** block, uint16_t* largest) {
  // Zero paragraphs takes the refusal path, so calloc never sees a zero size.
  void* p = paragraphs ? std::calloc(paragraphs, 16) : nullptr;
  if (!p) {
    *largest = 0;
    return false;
  }
  *block = static_cast<uint8_t*>(p);
  return true;
}

void system_clock(SystemTime* now) {
  std::time_t t = std::time(nullptr);
  // tm counts months from 0 and years from 1900: 4 and 125 become 5 and 2025.
  std::tm local{};
  localtime_r(&t, &local);
  *now = SystemTime{local.tm_mday, local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min};
}

bool system_free_bytes(const char* folder, uint64_t* bytes) {
  struct statvfs s;
  // f_bavail counts blocks of f_frsize bytes open to unprivileged users; widening it first makes
  // the product 64-bit.
  if (statvfs(folder, &s) != 0) return false;
  *bytes = static_cast<uint64_t>(s.f_bavail) * s.f_frsize;
  return true;
}

bool system_hard_link(const char* from, const char* to) { return link(from, to) == 0; }

void system_checkpoint(const char*) {}

void system_exit(int status) { std::exit(status); }
