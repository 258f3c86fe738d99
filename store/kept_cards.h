// The card behind each record: the whole vCard a record came from, every
// property, parameter and group as it was read, with the record that card
// made. A record is a view of its card: where the record's field still
// holds what the card made of it, the card's full value stands; where it
// changed, the new value replaces that part of the card.
//
// The cards live beside the list in QUORBEL.CRD, written only by the
// command-line jobs (the full-screen program never reads it):
//
//   QUORBEL CARDS 3 <generation>\n
//   CARD <uid> <length>\n                         for each card:
//   <192 bytes: the base record><length bytes: the card>\n
//   END <cards> <file digest>\n
//
// The generation (16 hex digits) is what the identity index names, so a
// cards file of another save is known as such; the UID is escaped as in
// the index; the base record is its 192 bytes as the list holds them; the
// file digest (store/identity.h's WideDigest) covers every byte before the
// END line. A file of version 2, the same but for its digest (Digest), is
// read as well.
#ifndef QUORBEL_STORE_KEPT_CARDS_H
#define QUORBEL_STORE_KEPT_CARDS_H

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/arena.h"
#include "platform/io.h"
#include "store/record.h"

// The largest card kept (a card with its photo); a larger one is not kept.
constexpr size_t kKeptCardMax = 16u << 20;

// A kept card as its set holds it: views of bytes the set owns, valid as
// long as the set is and the card is not replaced.
struct KeptCard {
  std::string_view uid;
  const AddressRecord* base = nullptr;  // the record the card made when it was last read or written
  std::string_view card;                // BEGIN:VCARD to END:VCARD, line ends and all
};

// A card read with its record and not kept yet: the UID it came with
// (empty: the record gets a new one) and its text (empty: nothing to keep),
// a view of bytes its reader holds. Its base is the record but for the
// categories: those the card itself gives, without the ones the import
// filed the record under as well, which are then the user's change.
struct CardToKeep {
  std::string uid;
  std::string_view card;
  CategoryMask categories = 0;
};

enum class CardsState : uint8_t {
  None,        // no QUORBEL.CRD
  Matched,     // the cards the identity index names
  FromBackup,  // their backup (a save had stopped half-way)
  ByContent,   // cards of another save: kept only where the record is what the card made
  Damaged,     // unreadable; set aside when the list is writable
};

struct CardsLoad {
  CardsState state = CardsState::None;
  size_t kept = 0;       // cards that found their record
  size_t dropped = 0;    // cards of another save whose record changed since: not attached
  size_t orphaned = 0;   // cards of records removed since
  size_t reclaimed = 0;  // of the kept: cards whose record had lost its UID and took it back
  std::string set_aside;  // Damaged: where the file went
};

// The kept cards of a list, by UID. The cards read from the companion stay
// views of the file as it was read; a card put in is copied.
class KeptCards {
 public:
  KeptCards() = default;
  KeptCards(const KeptCards&) = delete;
  KeptCards& operator=(const KeptCards&) = delete;

  const KeptCard* find(std::string_view uid) const;
  // Keeps a copy of `card` and `base` under `uid`, in place of any card it had.
  void put(std::string_view uid, const AddressRecord& base, std::string_view card);
  // Takes `bytes` or `records` over for as long as the set lives: put_held
  // then keeps views of a card and its base in them rather than copies. (A
  // string or vector moved keeps its contents where they are, except the
  // few bytes a short string holds in itself, which no card fits in.)
  void hold(std::string&& bytes);
  void hold(std::vector<AddressRecord>&& records);
  void put_held(std::string_view uid, const AddressRecord* base, std::string_view card);
  // Room for `more` cards than it has, made at once.
  void reserve(size_t more);
  size_t size() const { return by_uid_.size(); }
  bool empty() const { return by_uid_.empty(); }
  void clear();

 private:
  friend CardsLoad load_kept_cards(bool writable, KeptCards& cards);

// Whether QUORBEL.CRD is another save's while its backup holds the cards
// the identity index names (FromBackup): the next save puts its cards in
// place without making that file the backup. Set by each load, cleared by
// each save of the cards.
bool cards_file_is_stale();
void set_cards_file_stale(bool stale);
  void index(const KeptCard& card);

  MappedFile file_;               // the companion as read
  Arena bytes_;                   // the UIDs it holds escaped, the cards put in
  std::deque<std::string> held_;  // what put_held's cards are in
  std::deque<std::vector<AddressRecord>> held_records_;  // and their bases
  std::vector<KeptCard> loaded_;  // those read from the companion (never resized once read)
  std::deque<KeptCard> cards_;    // those put in
  std::unordered_map<std::string_view, KeptCard*> by_uid_;
};

// The kept cards of the loaded list, by UID: only those of records the
// list has (by content, when the file is not the one the index names).
// Needs the identities' texts (read_identity_texts).
CardsLoad load_kept_cards(bool writable, KeptCards& cards);

// Whether QUORBEL.CRD is another save's while its backup holds the cards
// the identity index names (FromBackup): the next save puts its cards in
// place without making that file the backup. Set by each load, cleared by
// each save of the cards.
bool cards_file_is_stale();
void set_cards_file_stale(bool stale);

// Writes the companion's whole text for these cards, in this order, to
// `fd`: false, with errno set, when a write failed.
bool write_kept_cards(int fd, uint64_t generation, const std::vector<const KeptCard*>& cards);

// The name of a new cards file: random, never 0.
uint64_t new_cards_generation();

#endif  // QUORBEL_STORE_KEPT_CARDS_H
