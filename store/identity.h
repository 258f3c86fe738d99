// Every record's identity: its UID, the UID of the vCard it stands for. It
// stays with the record through updates, sorts, saves and backups, goes
// with it when it is removed, and no two records share one.
//
// The identities live beside the list in QUORBEL.IDX, a text file:
//
//   QUORBEL IDENTITY 1 <list digest> <records> <cards generation>\n
//   <record digest> <uid>\n                      one line a record, in list order
//   NOTE <text>\n                                optional, at most one
//   END <file digest>\n
//
// Digests are 16 lowercase hex digits. The list digest is that of the
// whole QUORBEL.DAT the index was saved with, so an index that belongs to
// another version of the list (a crash between two renames, a QUORBEL.DAT
// copied in from elsewhere) is known as such; each record's digest then lets
// records be matched to identities by their content alone. The cards
// generation names the QUORBEL.CRD the index goes with (0: none). In a UID,
// '%', blanks, control bytes and DEL are written as %XX. The file digest
// covers every byte before the END line. NOTE carries what the full-screen
// program found at its start to the next job, which says it.
//
// The full-screen program only checks the index at its start and keeps, a
// slot, the number of its line: the UIDs themselves are read when a save
// writes them, so the start stays as light as the list alone.
#ifndef QUORBEL_STORE_IDENTITY_H
#define QUORBEL_STORE_IDENTITY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/record.h"

// The longest UID kept; a card with a longer one gets a UID of its own.
constexpr size_t kUidMax = 1024;

// A 64-bit digest (FNV-1a, finished with a mixer): for telling versions
// and contents apart, not against an adversary. It takes eight bytes a
// step, read in little-endian order whatever the machine, and gives the
// same value however the bytes are cut into calls of add.
struct Digest {
  uint64_t h = 0xcbf29ce484222325ull;
  uint64_t held = 0;  // bytes waiting for a whole word
  unsigned held_count = 0;
  uint64_t length = 0;

  void mix(uint64_t word) {
    h ^= word * 0x9e3779b97f4a7c15ull;
    h = ((h << 27) | (h >> 37)) * 0x100000001b3ull;
  }
  void add(const void* bytes, size_t size);
  uint64_t value() const;
};
uint64_t digest_bytes(const void* bytes, size_t length, uint64_t seed = 0);

// The same mixing in four lanes, each taking every fourth word: a step
// takes 32 bytes, and the four run side by side, for the large files (the
// kept cards) whose digest is checked at every job. Another value than
// Digest's for the same bytes.
struct WideDigest {
  Digest lanes[4];
  unsigned char held[32];  // bytes waiting for a whole step
  unsigned held_count = 0;
  uint64_t length = 0;

  WideDigest();
  void add(const void* bytes, size_t size);
  uint64_t value() const;
};
// Bytes from the system's random source (drawn a block at a time); from the
// clock, the process and a counter when it gives none.
void random_bytes(void* out, size_t size);
inline uint64_t record_digest(const AddressRecord& r) { return digest_bytes(&r, sizeof r); }
// The digest of the list as a save writes it: slot 0 to record_count.
uint64_t list_digest();

// How the identities of the loaded list were found.
enum class IdentityState : uint8_t {
  NoIndex,         // no QUORBEL.IDX: every record got a UID of its own
  Matched,         // the index belongs to this list
  FromBackup,      // the index's backup did (a save stopped between two renames)
  ByContent,       // the index is another list's: records matched by content
  Damaged,         // the index could not be read; set aside when the list is writable
};

struct IdentityLoad {
  IdentityState state = IdentityState::NoIndex;
  uint16_t matched = 0;         // ByContent: records that found their identity
  uint16_t unmatched = 0;       //            records that got a new one
  uint64_t cards_generation = 0;
  std::string set_aside;        // Damaged: where the file went ("" when it stayed)
  std::string note;             // what an earlier full-screen start found
};

// Finds the identities of records 1 to record_count for the list just
// loaded: from the index beside it, else its backup, else by content, else
// new ones. With `keep_texts` the UIDs are read into memory at once (the
// jobs); without, only checked (the full-screen program). With `writable`
// a damaged index is set aside.
IdentityLoad load_identities(bool keep_texts, bool writable);

// What the last load_list found of the identities.
const IdentityLoad& last_identity_load();

// Whether QUORBEL.IDX is another version's while its backup is the loaded
// list's own (a save had stopped between two renames): the next save puts
// its index in place without making that one the backup, which would
// replace the only index the list on disk has. Set by each load, cleared
// by each save.
bool index_file_is_stale();
void set_index_file_stale(bool stale);

// Forgets every identity (a list without records).
void reset_identities();

// A new identity for the record now in `slot` (input of a new record).
void give_new_identity(uint16_t slot);
// The identity `uid` for the record in `slot` (an import, a sync): the
// caller has made sure no other record has it.
void set_identity(uint16_t slot, std::string_view uid);

// After records moved: slot i + 1 now holds what slot from[i] held, for i
// from `first` to `last` - 1 (the sort's order).
void move_identities(const uint16_t* from, int first, int last);

// Whether the record in `slot` has a UID this process made (no index gave
// it one, or the index it came with could not say which was its).
bool identity_made_now(uint16_t slot);

// The UID of the record in `slot`. Needs the texts (load_identities with
// keep_texts, or read_identity_texts).
std::string record_uid(uint16_t slot);
// The same as a view, valid until the identities are loaded or reset again.
std::string_view record_uid_view(uint16_t slot);

// Reads the UIDs the index holds into memory, if they are not there yet.
// False when the index can no longer be read (it was checked at the start).
bool read_identity_texts();

// What a save writes: the index's bytes for the list as it stands now
// (after its header was built), for the given cards generation; `note` is
// carried to the next job.
bool identity_file_text(uint64_t cards_generation, const std::string& note, std::string& out);

// The cards generation of the loaded index (0: none), and the note to carry.
uint64_t identity_cards_generation();
void set_identity_note(const std::string& note);
const std::string& identity_note();

// A new random UUID, as 36 characters in lowercase.
std::string new_uuid();

// The UID of a record with none from its content: the same bytes give the
// same UID in every process until a save writes it down; `ordinal` tells
// apart equal records.
std::string derived_uuid(const AddressRecord& r, uint32_t ordinal);

// %XX for the bytes a line of the index cannot hold, and back; false when
// the escapes are malformed.
std::string escape_uid(std::string_view uid);
void append_escaped_uid(std::string_view uid, std::string& out);
bool unescape_uid(std::string_view text, std::string& uid);

#endif  // QUORBEL_STORE_IDENTITY_H
