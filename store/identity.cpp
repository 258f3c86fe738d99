#include "store/identity.h"

#include <endian.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/arena.h"
#include "platform/io.h"
#include "platform/text.h"
#include "store/data_file.h"
#include "store/list_target.h"

namespace {

constexpr uint32_t kNoIdentity = 0;  // what a slot holds before it has one
constexpr uint32_t kOwnUuid = 0xFFFFFFFFu;
constexpr const char* kMagic = "QUORBEL IDENTITY 1 ";
// What a UID in a line of the index is never written as: blanks, control
// bytes, DEL, and '%', which begins the escape for each.
constexpr auto kNotPlain = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c <= 0x20; ++c) t[c] = true;
  t[0x7F] = t['%'] = true;
  return t;
}();
// A line of the index: a digest, a blank and a UID of kUidMax bytes, each
// of which may be written as %XX.
constexpr size_t kLineMax = 16 + 1 + 3 * kUidMax + 1;

// Where each slot's UID is: entry n - 1 of the index (or one added since),
// or the slot's own UUID; 0 for none yet.
uint32_t entry_of[kMaxSlots];
uint8_t uuid_of[kMaxSlots][16];
uint32_t scratch_entry[kMaxSlots];
uint8_t scratch_uuid[kMaxSlots][16];

std::vector<std::string_view> texts;  // the UID of each entry, once read: in `text_bytes` or `index_maps`
Arena text_bytes;
// A job keeps the index files it read mapped, its UIDs views of them; the
// full-screen program never maps them (a file cut short under it would end
// it with SIGBUS, unsaved changes and all).
bool map_index_files = false;
std::deque<MappedFile> index_maps;
uint32_t file_entries;           // entries that are lines of the index file
bool texts_read = true;
std::string source_path;         // the index file the entries are lines of
uint64_t source_digest;          // its file digest, to know it again
uint64_t cards_generation;
std::string carried_note;

bool parse_count(std::string_view text, uint32_t& value) {
  uint64_t v = 0;
  if (!parse_decimal(text, 9, v)) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

// A UUID's 36 characters, in lowercase.
void put_uuid_text(const uint8_t (&b)[16], char (&text)[36]) {
  put_hex_bytes(b, 4, text);
  text[8] = text[13] = text[18] = text[23] = '-';
  put_hex_bytes(b + 4, 2, text + 9);
  put_hex_bytes(b + 6, 2, text + 14);
  put_hex_bytes(b + 8, 2, text + 19);
  put_hex_bytes(b + 10, 6, text + 24);
}

void append_uuid_text(const uint8_t (&b)[16], std::string& out) {
  char text[36];
  put_uuid_text(b, text);
  out.append(text, sizeof text);
}

std::string uuid_text(const uint8_t (&b)[16]) {
  std::string out;
  append_uuid_text(b, out);
  return out;
}

// Random bytes from the system, fetched 4 KB at a time: an import of
// thousands of cards without UIDs asks the kernel a few times, not once a
// record. What was handed out is wiped from the pool, and a child process
// starts with none: a fork must not hand the parent's next UUIDs out twice.
uint8_t random_pool[4096];
size_t random_left = 0;

bool take_random(uint8_t* out, size_t size) {
  static const bool forgets_on_fork = pthread_atfork(nullptr, nullptr, [] { random_left = 0; }) == 0;
  while (size > 0) {
    if (!forgets_on_fork) {
      // No pool that a child would not share: straight from the system.
      ssize_t n = getrandom(out, size, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      out += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (random_left == 0) {
      ssize_t n = getrandom(random_pool, sizeof random_pool, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      random_left = static_cast<size_t>(n);
    }
    size_t take = size < random_left ? size : random_left;
    uint8_t* from = random_pool + (random_left - take);
    std::memcpy(out, from, take);
    std::memset(from, 0, take);
    out += take;
    size -= take;
    random_left -= take;
  }
  return true;
}

void random_uuid(uint8_t (&b)[16]) {
  random_bytes(b, sizeof b);
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4: random
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // the RFC 4122 variant
}

void derive_uuid(const AddressRecord& r, uint32_t ordinal, uint8_t (&b)[16]) {
  uint64_t a = digest_bytes(&r, sizeof r, 0x5155524245554944ull ^ ordinal);
  uint64_t c = digest_bytes(&r, sizeof r, a ^ 0x9e3779b97f4a7c15ull);
  std::memcpy(b, &a, 8);
  std::memcpy(b + 8, &c, 8);
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x80);  // version 8: made by this program's own rule
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
}

// A list without an index: its records get UIDs from their content, but
// only when one is first asked for (a save, a job), so that a start of the
// full-screen program that only browses pays nothing for them.
bool derive_pending = false;

// Every record still without a UID gets one from its content.
void derive_all() {
  derive_pending = false;
  std::unordered_map<uint64_t, uint32_t> seen;
  seen.reserve(state.record_count * 2u + 1);
  for (uint16_t k = 1; k <= state.record_count; ++k) {
    if (entry_of[k] != kNoIdentity) continue;
    uint32_t ordinal = seen[record_digest(*record_slot(k))]++;
    entry_of[k] = kOwnUuid;
    derive_uuid(*record_slot(k), ordinal, uuid_of[k]);
  }
}

void derive_when_pending() {
  if (derive_pending) derive_all();
}

// An index file read line by line: from a descriptor, a block at a time,
// so that checking it costs no memory of its own; or, for a job that keeps
// the UIDs, from the file mapped whole, its lines (and UIDs) views of it.
struct IndexReader {
  int fd = -1;
  std::string_view mapped;  // the whole file, when it is mapped
  size_t mapped_at = 0;
  char block[1 << 14];
  size_t have = 0;
  size_t at = 0;
  bool ended = false;
  std::string held;       // the line as gathered from the blocks
  std::string_view line;  // the line handed out
  Digest digest;  // of every line handed out, line ends included

  // The next line without its '\n'; false at the end, or for a line too
  // long or without its end.
  bool next(bool& bad) {
    if (mapped.data() != nullptr) {
      if (mapped_at == mapped.size()) return false;
      const char* start = mapped.data() + mapped_at;
      // No line is longer than kLineMax: the search for its end stops there.
      const size_t look = std::min(mapped.size() - mapped_at, kLineMax + 1);
      const char* nl = static_cast<const char*>(std::memchr(start, '\n', look));
      if (nl == nullptr) {
        bad = true;
        return false;
      }
      line = std::string_view(start, static_cast<size_t>(nl - start));
      mapped_at += line.size() + 1;
      return true;
    }
    if (!next_from_blocks(bad)) return false;
    line = held;
    return true;
  }

  // The line and its end, into the digest.
  void digest_line() {
    if (mapped.data() != nullptr) {
      digest.add(line.data(), line.size() + 1);  // its '\n' follows it in the file
    } else {
      held.push_back('\n');
      digest.add(held.data(), held.size());
    }
  }

  bool next_from_blocks(bool& bad) {
    std::string& line = held;
    line.clear();
    for (;;) {
      if (at == have) {
        if (ended) {
          bad = bad || !line.empty();
          return false;
        }
        ssize_t n = read_full(fd, block, sizeof block);
        if (n <= 0) {
          ended = true;
          bad = bad || n < 0;
          continue;
        }
        have = static_cast<size_t>(n);
        at = 0;
      }
      const char* start = block + at;
      const char* nl = static_cast<const char*>(std::memchr(start, '\n', have - at));
      size_t take = nl ? static_cast<size_t>(nl - start) : have - at;
      if (line.size() + take > kLineMax) {
        bad = true;
        return false;
      }
      line.append(start, take);
      at += take;
      if (nl) {
        ++at;
        return true;
      }
    }
  }
};

struct IndexHeader {
  uint64_t list_digest = 0;
  uint32_t count = 0;
  uint64_t cards_generation = 0;
};

struct IndexEntry {
  uint64_t digest;
  std::string_view uid;  // in the arena read_index was given
};

enum class IndexRead { Missing, Read, Damaged };

// Reads an index whole: its header, and, when asked, its entries. The
// file's own digest and shape are checked in every case. The entries'
// UIDs go into `uids`, or, with `map`, stay views of the file mapped there
// where they need no unescaping.
IndexRead read_index(const std::string& path, IndexHeader& header, std::vector<IndexEntry>* entries, Arena* uids,
                     std::string* note, uint64_t* file_digest, MappedFile* map = nullptr) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? IndexRead::Missing : IndexRead::Damaged;
  struct stat s;
  if (fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
    close(fd);
    return IndexRead::Damaged;
  }
  IndexReader reader;
  reader.fd = fd;
  if (map != nullptr && s.st_size > 0) {
    if (map_whole(fd, static_cast<size_t>(s.st_size), *map) != 0) {
      close(fd);
      return IndexRead::Damaged;
    }
    reader.mapped = map->bytes();
  }
  bool bad = false;
  IndexRead result = IndexRead::Damaged;
  std::string_view magic(kMagic);
  if (reader.next(bad) && std::string_view(reader.line).substr(0, magic.size()) == magic) {
    std::string_view rest = std::string_view(reader.line).substr(magic.size());
    // <list digest> <count> <cards generation>
    bool ok = rest.size() >= 16 + 1 + 1 + 1 + 16 && parse_hex64(rest.substr(0, 16), header.list_digest) &&
              rest[16] == ' ' && parse_hex64(rest.substr(rest.size() - 16), header.cards_generation) &&
              rest[rest.size() - 17] == ' ' && parse_count(rest.substr(17, rest.size() - 34), header.count) &&
              header.count < kMaxSlots;
    reader.digest_line();
    uint32_t seen = 0;
    std::string uid;
    if (entries) entries->reserve(header.count);
    while (ok && reader.next(bad)) {
      std::string_view line(reader.line);
      if (line.substr(0, 4) == "END ") {
        uint64_t want = 0;
        ok = parse_hex64(line.substr(4), want) && want == reader.digest.value() && seen == header.count;
        if (ok) {
          // Nothing may follow the end.
          bool trailing_bad = false;
          ok = !reader.next(trailing_bad) && !trailing_bad;
        }
        if (ok) {
          result = IndexRead::Read;
          if (file_digest) *file_digest = want;
        }
        break;
      }
      if (line.substr(0, 5) == "NOTE ") {
        if (note) note->assign(line.substr(5));
      } else {
        uint64_t digest = 0;
        ok = seen < header.count && line.size() > 17 && parse_hex64(line.substr(0, 16), digest) && line[16] == ' ' &&
             unescape_uid(line.substr(17), uid) && !uid.empty() && uid.size() <= kUidMax;
        if (ok && entries) {
          // A UID as the line holds it is its own text.
          std::string_view text = line.substr(17);
          entries->push_back(IndexEntry{digest, map != nullptr && text == uid ? text : uids->keep(uid)});
        }
        ++seen;
      }
      reader.digest_line();
    }
  }
  close(fd);
  if (result != IndexRead::Read && entries) entries->clear();
  return result;
}

// Where read_index keeps a file it maps, when UIDs may be views of one.
MappedFile* index_map() { return map_index_files ? &index_maps.emplace_back() : nullptr; }

// The note to carry: what an earlier start found, then what this one did,
// each said once however often it happened (a save stopped half-way in
// every session until a job tells it).
std::string join_note(const std::string& earlier, const std::string& now) {
  if (earlier.empty()) return now;
  std::string_view rest = earlier, piece;
  while (!rest.empty()) {
    size_t end = rest.find("; ");
    piece = rest.substr(0, end);
    if (piece == now) return earlier;
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
  }
  return earlier + "; " + now;
}

}  // namespace

void random_bytes(void* out, size_t size) {
  auto* to = static_cast<uint8_t*>(out);
  if (take_random(to, size)) return;
  // No entropy from the system: the clock, the process and a counter still
  // make bytes no other call of this process gives.
  static uint64_t counter;
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  uint64_t state = digest_bytes(&t, sizeof t, static_cast<uint64_t>(getpid()));
  for (size_t at = 0; at < size; at += 8) {
    state = digest_bytes(&++counter, sizeof counter, state);
    std::memcpy(to + at, &state, size - at < 8 ? size - at : 8);
  }
}

void Digest::add(const void* bytes, size_t size) {
  auto* p = static_cast<const unsigned char*>(bytes);
  length += size;
  while (held_count != 0 && size != 0) {
    held |= static_cast<uint64_t>(*p++) << (8 * held_count);
    --size;
    if (++held_count == 8) {
      mix(held);
      held = 0;
      held_count = 0;
    }
  }
  for (; size >= 8; p += 8, size -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    mix(le64toh(word));
  }
  for (; size != 0; --size) held |= static_cast<uint64_t>(*p++) << (8 * held_count++);
}

uint64_t Digest::value() const {
  Digest last = *this;
  last.mix(held);
  last.mix(length);
  uint64_t x = last.h;
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return x;
}

WideDigest::WideDigest() {
  for (unsigned k = 0; k < 4; ++k) lanes[k].h ^= (k + 1) * 0x9e3779b97f4a7c15ull;
}

void WideDigest::add(const void* bytes, size_t size) {
  auto* p = static_cast<const unsigned char*>(bytes);
  length += size;
  auto step = [this](const unsigned char* block) {
    for (unsigned k = 0; k < 4; ++k) {
      uint64_t word;
      std::memcpy(&word, block + 8 * k, 8);
      lanes[k].mix(le64toh(word));
    }
  };
  if (held_count != 0) {
    size_t take = std::min<size_t>(size, sizeof held - held_count);
    std::memcpy(held + held_count, p, take);
    held_count += static_cast<unsigned>(take);
    p += take;
    size -= take;
    if (held_count < sizeof held) return;
    step(held);
    held_count = 0;
  }
  for (; size >= sizeof held; p += sizeof held, size -= sizeof held) step(p);
  std::memcpy(held, p, size);
  held_count = static_cast<unsigned>(size);
}

uint64_t WideDigest::value() const {
  Digest last;
  for (const Digest& lane : lanes) last.mix(lane.h);
  last.mix(length);
  last.add(held, held_count);
  return last.value();
}

uint64_t digest_bytes(const void* bytes, size_t length, uint64_t seed) {
  Digest d;
  d.h ^= seed;
  d.add(bytes, length);
  return d.value();
}

uint64_t list_digest() {
  return digest_bytes(store_memory, (static_cast<size_t>(state.record_count) + 1) * kRecordSize);
}

void reset_identities() {
  derive_pending = false;
  texts.clear();
  text_bytes.clear();
  index_maps.clear();
  file_entries = 0;
  texts_read = true;
  source_path.clear();
  source_digest = 0;
  cards_generation = 0;
  carried_note.clear();
}

namespace {
bool index_stale = false;
}  // namespace

bool index_file_is_stale() { return index_stale; }
void set_index_file_stale(bool stale) { index_stale = stale; }

IdentityLoad load_identities(bool keep_texts, bool writable) {
  reset_identities();
  index_stale = false;
  map_index_files = keep_texts;
  IdentityLoad load;
  const uint64_t digest = list_digest();
  const std::string main_path = list_companion(kIndexExtension);
  const std::string backup_path = list_companion(kIndexBackupExtension);

  IndexHeader header;
  uint64_t file_digest = 0;
  std::string note;
  // A job keeps the UIDs as they are read: the index is read once.
  std::vector<IndexEntry> main_entries;
  IndexRead main_read = main_path.empty()
                            ? IndexRead::Missing
                            : read_index(main_path, header, keep_texts ? &main_entries : nullptr, &text_bytes, &note, &file_digest,
                                         keep_texts ? index_map() : nullptr);
  bool use_main = main_read == IndexRead::Read && header.list_digest == digest && header.count == state.record_count;
  std::string used_path;
  if (use_main) {
    load.state = IdentityState::Matched;
    used_path = main_path;
  } else {
    IndexHeader backup_header;
    uint64_t backup_digest = 0;
    std::string backup_note;
    if (!backup_path.empty() &&
        read_index(backup_path, backup_header, nullptr, nullptr, &backup_note, &backup_digest) == IndexRead::Read &&
        backup_header.list_digest == digest && backup_header.count == state.record_count) {
      load.state = IdentityState::FromBackup;
      index_stale = main_read != IndexRead::Missing;
      used_path = backup_path;
      header = backup_header;
      file_digest = backup_digest;
      note = backup_note;
    }
  }
  if (main_read == IndexRead::Damaged) {
    if (writable) load.set_aside = set_aside_damaged(main_path);
    if (load.state != IdentityState::FromBackup) load.state = IdentityState::Damaged;
  }

  if (load.state == IdentityState::Matched || load.state == IdentityState::FromBackup) {
    for (uint16_t k = 1; k <= state.record_count; ++k) entry_of[k] = k;
    file_entries = header.count;
    texts_read = false;
    source_path = used_path;
    source_digest = file_digest;
    cards_generation = header.cards_generation;
    carried_note = note;
    load.cards_generation = header.cards_generation;
    load.note = note;
    if (load.state == IdentityState::FromBackup)
      carried_note = join_note(note, "the identity index was its backup's (a save had stopped half-way)");
    if (keep_texts && load.state == IdentityState::Matched && main_entries.size() == file_entries) {
      texts.clear();
      for (const IndexEntry& e : main_entries) texts.push_back(e.uid);
      texts_read = true;
    }
    if (keep_texts && !read_identity_texts()) {
      // Read a moment ago, gone now: a new UID each.
      reset_identities();
      derive_all();
      load.state = IdentityState::Damaged;
    }
    return load;
  }

  if (main_read == IndexRead::Read) {
    // Another version's index: a record takes the identity of the entry
    // with its very bytes, each entry once.
    std::vector<IndexEntry> entries;
    read_index(main_path, header, &entries, &text_bytes, nullptr, &file_digest, index_map());
    std::unordered_map<uint64_t, std::vector<uint32_t>> by_digest;
    for (uint32_t e = static_cast<uint32_t>(entries.size()); e-- > 0;) by_digest[entries[e].digest].push_back(e);
    texts.clear();
    for (const IndexEntry& e : entries) texts.push_back(e.uid);
    file_entries = static_cast<uint32_t>(texts.size());
    texts_read = true;
    source_path = main_path;
    source_digest = file_digest;
    cards_generation = header.cards_generation;
    load.cards_generation = header.cards_generation;
    load.state = IdentityState::ByContent;
    std::unordered_map<uint64_t, uint32_t> seen;
    for (uint16_t k = 1; k <= state.record_count; ++k) {
      uint64_t d = record_digest(*record_slot(k));
      auto found = by_digest.find(d);
      if (found != by_digest.end() && !found->second.empty()) {
        entry_of[k] = found->second.back() + 1;
        found->second.pop_back();
        ++load.matched;
      } else {
        entry_of[k] = kOwnUuid;
        derive_uuid(*record_slot(k), seen[d]++, uuid_of[k]);
        ++load.unmatched;
      }
    }
    carried_note = join_note(note, "the identity index belonged to another version of the list: " +
                                       std::to_string(load.matched) + " records found their UID by content, " +
                                       std::to_string(load.unmatched) + " got a new one and lost their kept card");
    (void)keep_texts;  // the entries are in memory either way
    return load;
  }

  for (uint16_t k = 1; k <= state.record_count; ++k) entry_of[k] = kNoIdentity;
  derive_pending = true;
  if (load.state == IdentityState::Damaged)
    carried_note = "the identity index could not be read" +
                   (load.set_aside.empty() ? std::string() : " and was set aside as " + load.set_aside) +
                   ": every record got a new UID and lost its kept card";
  return load;
}

// The texts of every entry in memory; when the index can no longer be read,
// the records whose UIDs were in it get UIDs of their own rather than none.
static void ensure_texts() {
  derive_when_pending();
  if (read_identity_texts()) return;
  for (uint16_t k = 1; k <= state.record_count; ++k)
    if (entry_of[k] != kOwnUuid && entry_of[k] != kNoIdentity && entry_of[k] <= file_entries) give_new_identity(k);
  texts.clear();
  file_entries = 0;
  texts_read = true;
}

bool read_identity_texts() {
  if (texts_read) return true;
  IndexHeader header;
  std::vector<IndexEntry> entries;
  uint64_t file_digest = 0;
  if (read_index(source_path, header, &entries, &text_bytes, nullptr, &file_digest, index_map()) != IndexRead::Read ||
      file_digest != source_digest || entries.size() != file_entries)
    return false;
  std::vector<std::string_view> added(texts.begin(), texts.end());
  texts.clear();
  for (const IndexEntry& e : entries) texts.push_back(e.uid);
  for (std::string_view a : added) texts.push_back(a);
  texts_read = true;
  return true;
}

void give_new_identity(uint16_t slot) {
  entry_of[slot] = kOwnUuid;
  random_uuid(uuid_of[slot]);
}

void set_identity(uint16_t slot, std::string_view uid) {
  ensure_texts();
  texts.push_back(text_bytes.keep(uid));
  entry_of[slot] = static_cast<uint32_t>(texts.size());
}

void move_identities(const uint16_t* from, int first, int last) {
  for (int i = first; i < last; ++i) {
    scratch_entry[i] = entry_of[from[i]];
    std::memcpy(scratch_uuid[i], uuid_of[from[i]], 16);
  }
  for (int i = first; i < last; ++i) {
    entry_of[i + 1] = scratch_entry[i];
    std::memcpy(uuid_of[i + 1], scratch_uuid[i], 16);
  }
}

bool identity_made_now(uint16_t slot) {
  derive_when_pending();
  // Its own UUID, or a text added after the index's own entries.
  const uint32_t e = entry_of[slot];
  return e == kOwnUuid || (e != kNoIdentity && e > file_entries);
}

std::string record_uid(uint16_t slot) { return std::string(record_uid_view(slot)); }

std::string_view record_uid_view(uint16_t slot) {
  derive_when_pending();
  uint32_t e = entry_of[slot];
  if (e == kOwnUuid) {
    ensure_texts();
    // Its text is made once, and then kept like one an import brought.
    char text[36];
    put_uuid_text(uuid_of[slot], text);
    texts.push_back(text_bytes.keep(std::string_view(text, sizeof text)));
    e = entry_of[slot] = static_cast<uint32_t>(texts.size());
  }
  if (e == kNoIdentity || !texts_read || e > texts.size()) return std::string_view();
  return texts[e - 1];
}

bool identity_file_text(uint64_t generation, const std::string& note, std::string& out) {
  ensure_texts();
  out.clear();
  out.reserve(64 + static_cast<size_t>(state.record_count) * 56);
  out.append(kMagic);
  append_hex64(list_digest(), out);
  out.append(" ").append(std::to_string(state.record_count)).append(" ");
  append_hex64(generation, out);
  out.push_back('\n');
  // Two records never share a UID, whatever a file brought in. The lines
  // are written in place; a UID is known again by the digest of its text.
  std::unordered_set<uint64_t> used;
  used.reserve(state.record_count * 2u + 1);
  for (uint16_t k = 1; k <= state.record_count; ++k) {
    const size_t line = out.size();
    for (;;) {
      append_hex64(record_digest(*record_slot(k)), out);
      out.push_back(' ');
      const size_t uid_at = out.size();
      const uint32_t e = entry_of[k];
      if (e == kOwnUuid)
        append_uuid_text(uuid_of[k], out);
      else if (e != kNoIdentity && e <= texts.size())
        append_escaped_uid(texts[e - 1], out);
      if (out.size() > uid_at && used.insert(digest_bytes(out.data() + uid_at, out.size() - uid_at)).second) break;
      out.resize(line);
      give_new_identity(k);
    }
    out.push_back('\n');
  }
  if (!note.empty()) {
    out.append("NOTE ");
    for (char c : note) out.push_back(c == '\n' || c == '\r' ? ' ' : c);
    out.push_back('\n');
  }
  Digest d;
  d.add(out.data(), out.size());
  out.append("END ");
  append_hex64(d.value(), out);
  out.push_back('\n');
  return true;
}

uint64_t identity_cards_generation() { return cards_generation; }
void set_identity_note(const std::string& note) { carried_note = note; }
const std::string& identity_note() { return carried_note; }

std::string new_uuid() {
  uint8_t b[16];
  random_uuid(b);
  return uuid_text(b);
}

std::string derived_uuid(const AddressRecord& r, uint32_t ordinal) {
  uint8_t b[16];
  derive_uuid(r, ordinal, b);
  return uuid_text(b);
}

std::string escape_uid(std::string_view uid) {
  std::string out;
  append_escaped_uid(uid, out);
  return out;
}

void append_escaped_uid(std::string_view uid, std::string& out) {
  static const char kHex[] = "0123456789ABCDEF";
  size_t plain_from = 0;
  for (size_t i = 0; i < uid.size(); ++i) {
    auto c = static_cast<unsigned char>(uid[i]);
    if (kNotPlain[c]) {
      out.append(uid.data() + plain_from, i - plain_from);
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
      plain_from = i + 1;
    }
  }
  out.append(uid.data() + plain_from, uid.size() - plain_from);
}

bool unescape_uid(std::string_view text, std::string& uid) {
  uid.clear();
  size_t plain_from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (!kNotPlain[c]) continue;
    if (c != '%') return false;
    uid.append(text.data() + plain_from, i - plain_from);
    if (i + 2 >= text.size()) return false;
    int v = 0;
    for (int j = 1; j <= 2; ++j) {
      char h = text[i + j];
      int d = h >= '0' && h <= '9' ? h - '0' : h >= 'A' && h <= 'F' ? h - 'A' + 10 : h >= 'a' && h <= 'f' ? h - 'a' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    uid.push_back(static_cast<char>(v));
    i += 2;
    plain_from = i + 1;
  }
  uid.append(text.data() + plain_from, text.size() - plain_from);
  return true;
}
