#include "store/kept_cards.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/io.h"
#include "platform/text.h"
#include "store/data_file.h"
#include "store/identity.h"

namespace {

constexpr const char* kMagic = "QUORBEL CARDS 2 ";
// The companion of a list of 3,412 cards with photos is large, but not
// without end: past this it is taken for damaged, not read into memory.
constexpr off_t kCardsFileMax = static_cast<off_t>(4) << 30;

bool parse_size(std::string_view text, size_t& value) {
  uint64_t v = 0;
  if (!parse_decimal(text, 10, v)) return false;
  value = static_cast<size_t>(v);
  return true;
}

// The next blank-separated word of `line` from `at`.
std::string_view word(std::string_view line, size_t& at) {
  size_t end = line.find(' ', at);
  if (end == std::string_view::npos) end = line.size();
  std::string_view w = line.substr(at, end - at);
  at = end < line.size() ? end + 1 : end;
  return w;
}

struct CardsFile {
  uint64_t generation = 0;
  std::vector<KeptCard> cards;
};

enum class FileRead { Missing, Read, Damaged };

FileRead read_cards_file(const std::string& path, CardsFile& file) {
  file = CardsFile{};
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileRead::Missing : FileRead::Damaged;
  struct stat s;
  if (fstat(fd, &s) != 0 || !S_ISREG(s.st_mode) || s.st_size > kCardsFileMax) {
    close(fd);
    return FileRead::Damaged;
  }
  std::string text(static_cast<size_t>(s.st_size), '\0');
  ssize_t got = read_full(fd, text.data(), text.size());
  close(fd);
  if (got != static_cast<ssize_t>(text.size())) return FileRead::Damaged;

  std::string_view all(text);
  size_t at = 0;
  auto next_line = [&](std::string_view& line) {
    size_t nl = all.find('\n', at);
    if (nl == std::string_view::npos) return false;
    line = all.substr(at, nl - at);
    at = nl + 1;
    return true;
  };
  std::string_view line;
  std::string_view magic(kMagic);
  if (!next_line(line) || line.substr(0, magic.size()) != magic || !parse_hex64(line.substr(magic.size()), file.generation))
    return FileRead::Damaged;
  for (;;) {
    size_t line_start = at;
    if (!next_line(line)) return FileRead::Damaged;
    size_t w = 0;
    std::string_view kind = word(line, w);
    if (kind == "END") {
      size_t count = 0;
      uint64_t digest = 0;
      if (!parse_size(word(line, w), count) || !parse_hex64(word(line, w), digest) || w != line.size() ||
          count != file.cards.size() || digest != digest_bytes(all.data(), line_start) || at != all.size())
        return FileRead::Damaged;
      return FileRead::Read;
    }
    KeptCard card;
    size_t length = 0;
    std::string_view uid = word(line, w), size = word(line, w);
    if (kind != "CARD" || w != line.size() || !unescape_uid(uid, card.uid) || card.uid.empty() ||
        card.uid.size() > kUidMax || !parse_size(size, length) || length > kKeptCardMax ||
        all.size() - at < sizeof card.base + length + 1 || all[at + sizeof card.base + length] != '\n')
      return FileRead::Damaged;
    std::memcpy(&card.base, all.data() + at, sizeof card.base);
    at += sizeof card.base;
    card.card.assign(all.substr(at, length));
    at += length + 1;
    file.cards.push_back(std::move(card));
  }
}

}  // namespace

uint64_t new_cards_generation() {
  uint64_t g = 0;
  while (g == 0) random_bytes(&g, sizeof g);
  return g;
}

std::string kept_cards_text(uint64_t generation, const std::vector<const KeptCard*>& cards) {
  std::string out;
  size_t size = 64;
  for (const KeptCard* c : cards) size += c->card.size() + c->uid.size() + sizeof(AddressRecord) + 32;
  out.reserve(size);
  out.append(kMagic);
  append_hex64(generation, out);
  out.push_back('\n');
  for (const KeptCard* c : cards) {
    out.append("CARD ");
    append_escaped_uid(c->uid, out);
    out.push_back(' ');
    out.append(std::to_string(c->card.size())).push_back('\n');
    out.append(reinterpret_cast<const char*>(&c->base), sizeof c->base);
    out.append(c->card).push_back('\n');
  }
  uint64_t digest = digest_bytes(out.data(), out.size());
  out.append("END ").append(std::to_string(cards.size())).append(" ");
  append_hex64(digest, out);
  out.push_back('\n');
  return out;
}

CardsLoad load_kept_cards(bool writable, std::unordered_map<std::string, KeptCard>& cards) {
  cards.clear();
  CardsLoad load;
  // Which record has each UID.
  std::unordered_map<std::string, uint16_t> slot_of;
  slot_of.reserve(state.record_count * 2u + 1);
  for (uint16_t k = 1; k <= state.record_count; ++k) slot_of.emplace(record_uid(k), k);

  const uint64_t wanted = identity_cards_generation();
  const std::string main_path = list_companion(kCardsExtension);
  const std::string backup_path = list_companion(kCardsBackupExtension);
  CardsFile file;
  FileRead main_read = main_path.empty() ? FileRead::Missing : read_cards_file(main_path, file);
  if (main_read == FileRead::Damaged) {
    if (writable) load.set_aside = set_aside_damaged(main_path);
    load.state = CardsState::Damaged;
  }
  bool by_content = true;
  if (main_read == FileRead::Read && wanted != 0 && file.generation == wanted) {
    load.state = CardsState::Matched;
    by_content = false;
  } else {
    CardsFile backup;
    if (!backup_path.empty() && read_cards_file(backup_path, backup) == FileRead::Read &&
        (wanted != 0 && backup.generation == wanted)) {
      load.state = CardsState::FromBackup;
      file = std::move(backup);
      by_content = false;
    } else if (main_read == FileRead::Read) {
      load.state = CardsState::ByContent;
    } else if (main_read == FileRead::Missing && !backup.cards.empty()) {
      load.state = CardsState::ByContent;
      file = std::move(backup);
    } else if (main_read != FileRead::Read) {
      file.cards.clear();
    }
  }
  for (KeptCard& card : file.cards) {
    auto found = slot_of.find(card.uid);
    if (found == slot_of.end()) {
      ++load.orphaned;
      continue;
    }
    bool attach = !by_content || std::memcmp(record_slot(found->second), &card.base, sizeof card.base) == 0;
    if (!attach || cards.count(card.uid) != 0) {
      ++load.dropped;
      continue;
    }
    ++load.kept;
    std::string uid = card.uid;
    cards.emplace(std::move(uid), std::move(card));
  }
  return load;
}
