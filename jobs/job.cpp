/*
 * Opens, changes and saves the one list a command-line job works on. The list is process-wide
 * state: records in slots counted from 1, the category table, and kept_cards, where a card is
 * found by its record's UID and not by its slot. open_job_list has to succeed first, with
 * for_writing when the job will save. keep_job_card changes memory alone, until save_job_list
 * sorts the records and writes them with their cards; add_to_job_list ends in that same save.
 */
#include "jobs/job.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <vector>

#include "platform/text.h"
#include "store/data_file.h"
#include "store/identity.h"
#include "store/kept_cards.h"
#include "store/record.h"
#include "store/sort.h"

namespace {

bool store_ready;
KeptCards kept_cards;

// What the list's companions showed when it was opened, when it is not
// what a list saved by Quorbel has.
void report_companions(const CardsLoad& cards) {
  const IdentityLoad& ids = last_identity_load();
  switch (ids.state) {
    case IdentityState::FromBackup:
      if (ids.set_aside.empty())
        std::fputs("quorbel: the identities came from the backup of the index: the last save had stopped half-way\n",
                   stderr);
      else
        std::fprintf(stderr, "quorbel: the identity index could not be read: set aside as %s; the identities came "
                     "from its backup\n", shown(ids.set_aside).c_str());
      break;
    case IdentityState::ByContent:
      std::fprintf(stderr,
                   "quorbel: the identity index belongs to another version of the list: %u records found their "
                   "identity by content, %u got a new one\n",
                   ids.matched, ids.unmatched);
      break;
    case IdentityState::Damaged:
      std::fprintf(stderr, "quorbel: the identity index could not be read%s%s; every record got a new identity\n",
                   ids.set_aside.empty() ? "" : ": set aside as ", shown(ids.set_aside).c_str());
      break;
    default: break;
  }
  if (!ids.note.empty()) std::fprintf(stderr, "quorbel: %s\n", shown(ids.note).c_str());
  if (cards.state == CardsState::Damaged)
    std::fprintf(stderr, "quorbel: the kept cards could not be read%s%s; the records stay, without their cards\n",
                 cards.set_aside.empty() ? "" : ": set aside as ", shown(cards.set_aside).c_str());
  else if (!cards.set_aside.empty())
    std::fprintf(stderr, "quorbel: the kept cards could not be read: set aside as %s; they came from their backup\n",
                 shown(cards.set_aside).c_str());
  if (cards.reclaimed > 0)
    std::fprintf(stderr, "quorbel: %zu %s took back the UID of %s kept card, found by content\n", cards.reclaimed,
                 cards.reclaimed == 1 ? "record" : "records", cards.reclaimed == 1 ? "its" : "their");
  if (cards.state == CardsState::ByContent && cards.orphaned > 0)
    std::fprintf(stderr, "quorbel: %zu kept %s matched no record: not kept by this job's save\n", cards.orphaned,
                 cards.orphaned == 1 ? "card" : "cards");
  if (cards.dropped > 0)
    std::fprintf(stderr,
                 "quorbel: %zu kept %s belonged to another version of the list and matched no record: not attached\n",
                 cards.dropped, cards.dropped == 1 ? "card" : "cards");
}

}  // namespace

std::string job_path(const JobContext& context, const std::string& path) {
  // With start folder /work, "out.pdf" becomes "/work/out.pdf"; an empty path, an absolute one and
  // "-" go through unchanged.
  if (path.empty() || path[0] == '/' || path == "-") return path;
  return context.start_folder + "/" + path;
}

bool open_job_list(const JobContext& context, bool for_writing, bool say_which) {
  const std::string& dir = context.list_folder.empty() ? context.start_folder : context.list_folder;
  if (!set_list_folder(dir.c_str())) {
    std::fprintf(stderr, "quorbel: %s: no such folder\n", dir.c_str());
    return false;
  }
  if (!store_ready) {
    reset_record_state();
    if (obtain_record_store() != StoreResult::Obtained) {
      std::fputs("quorbel: not enough memory for the list\n", stderr);
      return false;
    }
    state.capacity = capacity_for(state.store_paragraphs);
    store_ready = true;
  }
  // The store is obtained once and used again by later calls, so the records and category names of
  // an earlier list must go before the load.
  clear_store();
  category_table = CategoryTable{};
  LoadResult loaded = load_list(for_writing, true);
  if (say_which)
    std::fprintf(stderr, "quorbel: list %s (%s)\n", shown(data_file_path()).c_str(),
               loaded.found ? (state.record_count == 1 ? "1 record" : (std::to_string(state.record_count) + " records").c_str())
                            : "new");
  kept_cards.clear();
  if (loaded.read_only == ReadOnlyReason::None || loaded.read_only == ReadOnlyReason::Locked) {
    // Cards are looked up by UID, so the identity texts come first. When the list is locked
    // elsewhere, its cards are loaded as for reading, even if the job asked to write.
    if (read_identity_texts()) report_companions(load_kept_cards(for_writing && loaded.read_only == ReadOnlyReason::None, kept_cards));
  }

  if (loaded.stray_bytes != 0 && loaded.read_only == ReadOnlyReason::None)
    std::fprintf(stderr,
                 "quorbel: %s: the last %zu bytes are no whole record; %s\n", shown(data_file_path()).c_str(),
                 loaded.stray_bytes,
                 for_writing ? "a save leaves them out (the backup keeps them)" : "they are left out");
  if (loaded.read_only == ReadOnlyReason::None) return true;
  // A list that cannot be read whole is never used: a job would act on part of it.
  bool refuse = for_writing || loaded.read_only != ReadOnlyReason::Locked;
  // Only a locked list opened for reading gets through here; a locked one wanted for writing, and
  // every other read-only reason, ends in the message below.
  if (!refuse) return true;
  std::fprintf(stderr, "quorbel: %s: %s%s%s%s%s\n", shown(data_file_path()).c_str(),
               loaded.read_only == ReadOnlyReason::Locked ? "the list is open in another Quorbel"
                                                          : read_only_text(loaded.read_only),
               loaded.error ? ": " : "", loaded.error ? std::strerror(loaded.error) : "",
               list_problem().empty() ? "" : ": ", shown(list_problem()).c_str());
  return false;
}

const KeptCard* job_kept_card(uint16_t slot) { return kept_cards.find(record_uid_view(slot)); }

void keep_job_card(std::string_view uid, const AddressRecord& base, std::string_view card) {
  kept_cards.put(uid, base, card);
}

std::vector<const KeptCard*> job_cards_in_order() {
  std::vector<const KeptCard*> cards;
  // Records without a card are passed over, so an index in the result is no slot number. The
  // pointers are borrowed from kept_cards.
  for (uint16_t k = 1; k <= state.record_count; ++k)
    if (const KeptCard* card = job_kept_card(k)) cards.push_back(card);
  return cards;
}

bool save_job_list() {
  sort_records();
  set_identity_note(std::string());  // said when the list was opened
  // The cards are gathered after the sort, so that they go out in the order the records now have.
  SaveResult saved = save_list_and_cards(job_cards_in_order());
  if (saved == SaveResult::Saved) return true;
  int error = last_save_error();
  std::fprintf(stderr, "quorbel: %s: the list was not saved: %s%s%s%s%s\n", shown(data_file_path()).c_str(),
               save_result_text(saved), error ? ": " : "", error ? std::strerror(error) : "",
               last_save_file().empty() ? "" : " (", last_save_file().empty() ? "" : (shown(last_save_file()) + ")").c_str());
  return false;
}

// One slot of the capacity stays free: with capacity 100 and 40 records there is room for 59. The
// test keeps the unsigned subtraction from wrapping round when the list is full.
size_t job_list_room() { return state.capacity > state.record_count ? state.capacity - 1u - state.record_count : 0; }

bool add_to_job_list(std::vector<AddressRecord>&& records, const CardToKeep* cards, const CategoryTable& table,
                     std::vector<std::string>&& bytes) {
  for (std::string& b : bytes) kept_cards.hold(std::move(b));
  const size_t count = records.size();
  kept_cards.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // record_count keeps its old value until the loop is done: with 40 records, the first new one
    // goes to slot 41, the next to 42.
    uint16_t slot = static_cast<uint16_t>(state.record_count + 1 + i);
    *record_slot(slot) = records[i];
    // The identity is set before the card is kept, because put_held below is given the UID read
    // back from the slot.
    if (cards[i].uid.empty())
      give_new_identity(slot);
    else
      set_identity(slot, cards[i].uid);
    if (cards[i].card.empty()) continue;
    // The slot has its copy already, so this changes the base alone: a record in categories 2 and
    // 3 (0x06) whose card gives only 2 gets the base 0x02.
    records[i].categories = cards[i].categories;  // the base: what the card says
    kept_cards.put_held(record_uid_view(slot), &records[i], cards[i].card);
  }
  // Handed over last, since the loop still reads and alters the records. Moving a vector passes on
  // its buffer, so element addresses taken in the loop stay good.
  kept_cards.hold(std::move(records));
  state.record_count = static_cast<uint16_t>(state.record_count + count);
  category_table = table;
  state.modified = 1;
  return save_job_list();
}

void say(const std::string& text, const char* command) {
  // Only the text goes through shown(); the command name is printed as it stands.
  std::fprintf(stderr, "quorbel: %s%s%s\n", command != nullptr ? command : "", command != nullptr ? ": " : "",
               shown(text).c_str());
}
