// Bytes kept together for as long as their arena lives: each piece stays
// where it was put, so views of it hold until the arena is cleared. For the
// many small texts a list's companions hold (UIDs, cards), which would
// otherwise each be an allocation of their own.
#ifndef QUORBEL_PLATFORM_ARENA_H
#define QUORBEL_PLATFORM_ARENA_H

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  Arena(Arena&&) = default;
  Arena& operator=(Arena&&) = default;

  // Room for `size` bytes.
  char* take(size_t size);
  // A copy of `text`.
  std::string_view keep(std::string_view text);
  void clear();

 private:
  static constexpr size_t kBlock = 64 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks_;  // the last one is the open block
  size_t left_ = 0;                              // bytes still free in it
};

#endif  // QUORBEL_PLATFORM_ARENA_H
