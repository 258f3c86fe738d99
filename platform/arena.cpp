#include "platform/arena.h"

#include <cstring>
#include <utility>

char* Arena::take(size_t size) {
  if (size > kBlock / 4) {
    // A large piece has a block of its own, put before the open one so that
    // the open one stays last.
    std::unique_ptr<char[]> own(new char[size]);
    char* at = own.get();
    blocks_.insert(blocks_.empty() ? blocks_.end() : blocks_.end() - 1, std::move(own));
    if (blocks_.size() == 1) left_ = 0;  // it is the only block, and full
    return at;
  }
  if (blocks_.empty() || left_ < size) {
    blocks_.emplace_back(new char[kBlock]);
    left_ = kBlock;
  }
  char* at = blocks_.back().get() + (kBlock - left_);
  left_ -= size;
  return at;
}

std::string_view Arena::keep(std::string_view text) {
  if (text.empty()) return std::string_view();
  char* at = take(text.size());
  std::memcpy(at, text.data(), text.size());
  return std::string_view(at, text.size());
}

void Arena::clear() {
  blocks_.clear();
  left_ = 0;
}
