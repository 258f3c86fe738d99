#include "store/kept_cards.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string_view>

#include "platform/io.h"
#include "platform/text.h"
#include "store/data_file.h"
#include "store/identity.h"

namespace {

// Version 3 is digested in four lanes (WideDigest); version 2, the first,
// with the index's Digest, and is still read.
constexpr const char* kMagic = "QUORBEL CARDS 3 ";
constexpr const char* kMagicVersion2 = "QUORBEL CARDS 2 ";
// The companion of a list of 3,412 cards with photos is large, but not
// without end: past this it is taken for damaged, not mapped.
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

// A cards file as read: its generation, and its cards, views of `bytes`
// (or of `unescaped`, for a UID the file holds escaped).
struct CardsFile {
  uint64_t generation = 0;
  MappedFile bytes;
  Arena unescaped;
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
  const size_t size = static_cast<size_t>(s.st_size);
  // Mapped, not read: the file's own pages, not a copy in fresh memory.
  // Only a save replaces it, by a rename, which leaves this one whole.
  int mapped = map_whole(fd, size, file.bytes);
  close(fd);
  if (mapped != 0) return FileRead::Damaged;

  std::string_view all = file.bytes.bytes();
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
  if (!next_line(line)) return FileRead::Damaged;
  const bool version2 = line.substr(0, magic.size()) == kMagicVersion2;
  if ((!version2 && line.substr(0, magic.size()) != magic) || !parse_hex64(line.substr(magic.size()), file.generation))
    return FileRead::Damaged;
  auto digest_of = [&](size_t end) {
    if (version2) return digest_bytes(all.data(), end);
    WideDigest d;
    d.add(all.data(), end);
    return d.value();
  };
  // A card takes its base record and at least a line, and a save writes
  // one a record at most: a bound on how many the file holds.
  file.cards.reserve(std::min(size / (sizeof(AddressRecord) + 16) + 1, static_cast<size_t>(kMaxSlots)));
  for (;;) {
    size_t line_start = at;
    if (!next_line(line)) return FileRead::Damaged;
    size_t w = 0;
    std::string_view kind = word(line, w);
    if (kind == "END") {
      size_t count = 0;
      uint64_t digest = 0;
      if (!parse_size(word(line, w), count) || !parse_hex64(word(line, w), digest) || w != line.size() ||
          count != file.cards.size() || digest != digest_of(line_start) || at != all.size())
        return FileRead::Damaged;
      return FileRead::Read;
    }
    KeptCard card;
    size_t length = 0;
    std::string_view uid = word(line, w), size_text = word(line, w);
    if (kind != "CARD" || w != line.size() || uid.empty() || !parse_size(size_text, length) ||
        length > kKeptCardMax || all.size() - at < sizeof(AddressRecord) + length + 1 ||
        all[at + sizeof(AddressRecord) + length] != '\n')
      return FileRead::Damaged;
    if (uid.find('%') == std::string_view::npos) {
      card.uid = uid;
    } else {
      std::string plain;
      if (!unescape_uid(uid, plain)) return FileRead::Damaged;
      card.uid = file.unescaped.keep(plain);
    }
    if (card.uid.empty() || card.uid.size() > kUidMax) return FileRead::Damaged;
    card.base = reinterpret_cast<const AddressRecord*>(all.data() + at);
    at += sizeof(AddressRecord);
    card.card = all.substr(at, length);
    at += length + 1;
    file.cards.push_back(card);
  }
}

}  // namespace

uint64_t new_cards_generation() {
  uint64_t g = 0;
  while (g == 0) random_bytes(&g, sizeof g);
  return g;
}

const KeptCard* KeptCards::find(std::string_view uid) const {
  auto found = by_uid_.find(uid);
  return found == by_uid_.end() ? nullptr : found->second;
}

void KeptCards::index(const KeptCard& card) {
  auto [at, added] = by_uid_.try_emplace(card.uid, nullptr);
  if (!added) {
    // The key views the card it names: it goes with the card it replaces.
    KeptCard* slot = at->second;
    by_uid_.erase(at);
    *slot = card;
    by_uid_.emplace(slot->uid, slot);
    return;
  }
  cards_.push_back(card);
  at->second = &cards_.back();  // its UID is the key's bytes
}

void KeptCards::reserve(size_t more) { by_uid_.reserve(by_uid_.size() + more); }

void KeptCards::put(std::string_view uid, const AddressRecord& base, std::string_view card) {
  char* kept_base = bytes_.take(sizeof base);
  std::memcpy(kept_base, &base, sizeof base);
  put_held(uid, reinterpret_cast<const AddressRecord*>(kept_base), bytes_.keep(card));
}

void KeptCards::hold(std::string&& bytes) { held_.push_back(std::move(bytes)); }

void KeptCards::hold(std::vector<AddressRecord>&& records) { held_records_.push_back(std::move(records)); }

void KeptCards::put_held(std::string_view uid, const AddressRecord* base, std::string_view card) {
  KeptCard kept;
  kept.base = base;
  kept.uid = bytes_.keep(uid);
  kept.card = card;
  index(kept);
}

void KeptCards::clear() {
  by_uid_.clear();
  cards_.clear();
  loaded_.clear();
  bytes_.clear();
  held_.clear();
  held_records_.clear();
  file_ = MappedFile();
}

bool write_kept_cards(int fd, uint64_t generation, const std::vector<const KeptCard*>& cards) {
  // A piece at a time through one buffer, digested as it goes: the cards
  // themselves are never copied whole. (Each write costs a filesystem far
  // more than its bytes: bench/store_bench's save of 3,412 cards takes 1.54
  // times its baseline in pieces of 64 KB, 1.41 in pieces of 256 KB.)
  constexpr size_t kPiece = 256 * 1024;
  std::string out;
  out.reserve(kPiece + 4096);
  WideDigest digest;
  auto flush = [&] {
    digest.add(out.data(), out.size());
    bool written = write_full(fd, out.data(), out.size());
    out.clear();
    return written;
  };
  out.append(kMagic);
  append_hex64(generation, out);
  out.push_back('\n');
  for (const KeptCard* c : cards) {
    out.append("CARD ");
    append_escaped_uid(c->uid, out);
    out.push_back(' ');
    out.append(std::to_string(c->card.size())).push_back('\n');
    out.append(reinterpret_cast<const char*>(c->base), sizeof *c->base);
    if (out.size() + c->card.size() + 1 > kPiece) {
      if (!flush()) return false;
      if (c->card.size() >= kPiece) {
        digest.add(c->card.data(), c->card.size());
        if (!write_full(fd, c->card.data(), c->card.size())) return false;
        out.push_back('\n');
        continue;
      }
    }
    out.append(c->card).push_back('\n');
  }
  if (!flush()) return false;
  out.append("END ").append(std::to_string(cards.size())).append(" ");
  append_hex64(digest.value(), out);
  out.push_back('\n');
  return write_full(fd, out.data(), out.size());
}

namespace {
bool cards_stale = false;

// Whether a record is still what its card made: every field as the card
// gave it. The categories may differ: they are the user's filing (the
// import's --category, a change with U), which the merge writes into the
// card by name.
bool made_by_card(const AddressRecord& record, const AddressRecord& base) {
  return std::memcmp(&record, &base, offsetof(AddressRecord, categories)) == 0 && record.reserved == base.reserved;
}

uint64_t digest_of_fields(const AddressRecord& r) {
  AddressRecord fields = r;
  fields.categories = 0;
  return record_digest(fields);
}
}  // namespace

bool cards_file_is_stale() { return cards_stale; }
void set_cards_file_stale(bool stale) { cards_stale = stale; }

CardsLoad load_kept_cards(bool writable, KeptCards& cards) {
  cards.clear();
  cards_stale = false;
  CardsLoad load;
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
      cards_stale = main_read == FileRead::Read;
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
  if (file.cards.empty()) return load;

  // A save writes the cards in the list's order: each card is looked for
  // first at the record after the last one found, then among them all.
  std::unordered_map<std::string_view, uint16_t> slot_of;
  auto find_slot = [&](std::string_view uid, uint16_t next) -> uint16_t {
    if (next <= state.record_count && record_uid_view(next) == uid) return next;
    if (slot_of.empty()) {
      slot_of.reserve(state.record_count * 2u + 1);
      for (uint16_t k = 1; k <= state.record_count; ++k) slot_of.emplace(record_uid_view(k), k);
    }
    auto found = slot_of.find(uid);
    return found == slot_of.end() ? 0 : found->second;
  };
  // The set takes the file's cards as they are and indexes those that
  // found their record; the others stay in it unseen.
  cards.loaded_ = std::move(file.cards);
  cards.by_uid_.reserve(cards.loaded_.size());
  uint16_t next = 1;
  for (KeptCard& card : cards.loaded_) {
    uint16_t slot = find_slot(card.uid, next);
    if (slot == 0) {
      ++load.orphaned;
      continue;
    }
    next = static_cast<uint16_t>(slot + 1);
    bool attach = !by_content || made_by_card(*record_slot(slot), *card.base);
    if (!attach || cards.find(card.uid) != nullptr) {
      ++load.dropped;
      continue;
    }
    ++load.kept;
    cards.by_uid_.emplace(card.uid, &card);
  }
  // The cards whose UID no record has, when the file is not the one the
  // index names and the records got UIDs of their own (the index damaged,
  // missing, or another list's): a record whose UID was made just now and
  // that is still what such a card made takes the card's UID back,
  // and the card, in the list's order, each card and each record once. No
  // record has that UID, so the card goes to no one else's.
  if (by_content && load.orphaned > 0) {
    if (slot_of.empty())
      for (uint16_t k = 1; k <= state.record_count; ++k) slot_of.emplace(record_uid_view(k), k);
    std::unordered_map<uint64_t, std::deque<uint16_t>> made_now;
    for (uint16_t k = 1; k <= state.record_count; ++k)
      if (identity_made_now(k) && cards.find(record_uid_view(k)) == nullptr)
        made_now[digest_of_fields(*record_slot(k))].push_back(k);
    for (KeptCard& card : cards.loaded_) {
      if (made_now.empty()) break;
      if (slot_of.count(card.uid) != 0) continue;  // its record is there: attached or not, not another's
      auto found = made_now.find(digest_of_fields(*card.base));
      if (found == made_now.end()) continue;
      std::deque<uint16_t>& slots = found->second;
      while (!slots.empty() && !made_by_card(*record_slot(slots.front()), *card.base))
        slots.pop_front();
      if (slots.empty()) continue;
      const uint16_t slot = slots.front();
      slots.pop_front();
      slot_of.erase(record_uid_view(slot));
      set_identity(slot, card.uid);
      slot_of.emplace(record_uid_view(slot), slot);
      cards.by_uid_.emplace(card.uid, &card);
      ++load.kept;
      ++load.reclaimed;
      --load.orphaned;
    }
  }
  cards.file_ = std::move(file.bytes);
  cards.bytes_ = std::move(file.unescaped);
  return load;
}
