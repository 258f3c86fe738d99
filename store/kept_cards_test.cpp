#include "store/kept_cards.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/data_file.h"
#include "store/identity.h"
#include "store/record.h"
#include "tests/fakes/fake.h"
#include "tests/support/session.h"
#include "tests/support/store_fixture.h"

namespace {

using KeptCardsTest = StoreTest;

std::string card_of(const std::string& name) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\nEMAIL;TYPE=home:" + name +
         "@example.org\r\nPHOTO;ENCODING=b:AAEC\r\n \r\nX-ODD:\n\r\nEND:VCARD\r\n";
}

// Loads the list of the folder and gives its cards by last name.
std::unordered_map<std::string, std::string> cards_by_name(CardsLoad* load = nullptr) {
  release_list_lock();
  load_list(true);
  EXPECT_TRUE(read_identity_texts());
  KeptCards cards;
  CardsLoad l = load_kept_cards(true, cards);
  if (load) *load = l;
  std::unordered_map<std::string, std::string> out;
  for (uint16_t k = 1; k <= state.record_count; ++k)
    if (const KeptCard* found = cards.find(record_uid(k))) out[record_slot(k)->last_name] = std::string(found->card);
  return out;
}

// Saves the loaded list with a card for each record, made from its name
// and `suffix`.
SaveResult save_with_cards(const std::string& suffix = "") {
  EXPECT_TRUE(read_identity_texts());
  KeptCards cards;
  std::vector<const KeptCard*> order;
  for (uint16_t k = 1; k <= state.record_count; ++k)
    cards.put(record_uid(k), *record_slot(k), card_of(std::string(record_slot(k)->last_name) + suffix));
  for (uint16_t k = 1; k <= state.record_count; ++k) order.push_back(cards.find(record_uid(k)));
  return save_list_and_cards(order);
}

// The list loaded again finds the cards its save wrote, each whole.
void expect_the_cards_of_adams_and_baker() {
  CardsLoad load;
  auto cards = cards_by_name(&load);
  EXPECT_EQ(CardsState::Matched, load.state);
  EXPECT_EQ(card_of("Adams"), cards["Adams"]);
  EXPECT_EQ(card_of("Baker"), cards["Baker"]);
}

TEST_F(KeptCardsTest, EveryByteOfACardComesBack) {
  write_file(kDataFileName, data_file({{"Adams"}, {"Baker"}}));
  load_list(true);
  ASSERT_EQ(SaveResult::Saved, save_with_cards());
  expect_the_cards_of_adams_and_baker();
}

TEST_F(KeptCardsTest, TheFullScreenSaveKeepsTheCardsOfTheRecordsItKept) {
  write_file(kDataFileName, data_file({{"Adams"}, {"Baker"}, {"Carter"}}));
  load_list(true);
  ASSERT_EQ(SaveResult::Saved, save_with_cards());
  // As the full-screen program does: a record changed, one removed, a save
  // of the list and the index alone.
  release_list_lock();
  load_list(true);
  std::memcpy(record_slot(1)->city, "Dover", 5);
  *record_slot(2) = *record_slot(3);
  move_identities(std::vector<uint16_t>{1, 3}.data(), 0, 2);
  state.record_count = 2;
  ASSERT_EQ(SaveResult::Saved, save_list());
  CardsLoad load;
  auto cards = cards_by_name(&load);
  EXPECT_EQ(CardsState::Matched, load.state);
  EXPECT_EQ(2u, load.kept);
  EXPECT_EQ(1u, load.orphaned);
  // The changed record keeps its card: the record's change is the user's.
  EXPECT_EQ(card_of("Adams"), cards["Adams"]);
  EXPECT_EQ(card_of("Carter"), cards["Carter"]);
}

// Cards of another save are attached only to records that are just what
// the card made.
TEST_F(KeptCardsTest, CardsOfAnotherSaveGoOnlyWhereTheRecordIsTheirs) {
  write_file(kDataFileName, data_file({{"Adams"}, {"Baker"}, {"Carter"}}));
  load_list(true);
  ASSERT_EQ(SaveResult::Saved, save_with_cards());
  const std::string cards_file = read_file("QUORBEL.CRD");
  // A later job save with other cards (Baker's record changed), then the
  // older cards file put back in its place.
  release_list_lock();
  load_list(true);
  std::memcpy(record_slot(2)->first_name, "Bob", 3);
  ASSERT_EQ(SaveResult::Saved, save_with_cards());
  write_file("QUORBEL.CRD", cards_file);
  unlink(path("QUORBEL.CBK").c_str());
  CardsLoad load;
  auto cards = cards_by_name(&load);
  EXPECT_EQ(CardsState::ByContent, load.state);
  EXPECT_EQ(2u, load.kept);
  EXPECT_EQ(1u, load.dropped);
  EXPECT_EQ(0u, cards.count("Baker"));
  EXPECT_EQ(card_of("Adams"), cards["Adams"]);
}

TEST_F(KeptCardsTest, AStopBetweenTwoRenamesFindsTheCardsBackup) {
  write_file(kDataFileName, data_file({{"Adams"}, {"Baker"}}));
  load_list(true);
  ASSERT_EQ(SaveResult::Saved, save_with_cards());
  const std::string list = read_file(kDataFileName), index = read_file("QUORBEL.IDX");
  release_list_lock();
  load_list(true);
  std::memcpy(record_slot(2)->first_name, "Bob", 3);
  ASSERT_EQ(SaveResult::Saved, save_with_cards());
  // As a stop after the cards' rename leaves it.
  write_file(kDataFileName, list);
  write_file("QUORBEL.IDX", index);
  CardsLoad load;
  auto cards = cards_by_name(&load);
  EXPECT_EQ(IdentityState::Matched, last_identity_load().state);
  EXPECT_EQ(CardsState::FromBackup, load.state);
  EXPECT_EQ(2u, cards.size());
}

// A job's save stopped dead at each of its steps (as kill -9 would stop
// it): afterwards every card found is the one its record was saved with,
// from this save or the one before, and no card goes to another record.
TEST_F(KeptCardsTest, AStopAtEveryStepOfAJobsSaveAttachesNoCardWrongly) {
  for (const char* checkpoint : {"temp-written", "cards-replaced", "index-replaced", "backup-made", "replaced"}) {
    empty_folder();
    write_file(kDataFileName, data_file({{"Adams"}, {"Baker"}, {"Carter"}}));
    release_list_lock();
    load_list(true);
    ASSERT_EQ(SaveResult::Saved, save_with_cards());
    const auto before = cards_by_name();
    ASSERT_EQ(3u, before.size());

    // The next save changes Baker's record and every card's text.
    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
      fake->in_session = true;
      std::snprintf(fake->stop_at_checkpoint, sizeof fake->stop_at_checkpoint, "%s", checkpoint);
      std::memcpy(record_slot(2)->first_name, "Bob", 3);
      save_with_cards("2");
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 99) << checkpoint;

    const auto after = cards_by_name();
    for (const char* name : {"Adams", "Baker", "Carter"}) {
      if (!after.count(name)) continue;  // lost its card, said so; never another's
      const std::string& card = after.at(name);
      EXPECT_TRUE(card == card_of(name) || card == card_of(std::string(name) + "2")) << checkpoint << ": " << name;
    }
    // Whichever list stands, Adams and Carter are the same records in both
    // versions: their cards stay.
    EXPECT_EQ(1u, after.count("Adams")) << checkpoint;
    EXPECT_EQ(1u, after.count("Carter")) << checkpoint;
    // Baker's card is the one saved with the Baker record that stands.
    const bool new_baker = std::strncmp(record_slot(2)->first_name, "Bob", 3) == 0;
    if (after.count("Baker")) {
      EXPECT_EQ(card_of(new_baker ? "Baker2" : "Baker"), after.at("Baker")) << checkpoint;
    }
  }
}

// A damaged index gives every record a UID of its own; the cards file is
// whole, and each record that is what its card made takes the card's UID
// back, with the card. A record changed since does not.
TEST_F(KeptCardsTest, ADamagedIndexLosesNoCardOfARecordTheCardMade) {
  write_file(kDataFileName, data_file({{"Adams"}, {"Baker"}, {"Carter"}, {"Adams"}}));
  load_list(true);
  ASSERT_TRUE(read_identity_texts());
  // UIDs the cards came with, as an import gives them: none of them one
  // the records' content would make.
  for (uint16_t k = 1; k <= state.record_count; ++k) set_identity(k, "from-a-phone-" + std::to_string(k));
  ASSERT_EQ(SaveResult::Saved, save_with_cards());
  std::vector<std::string> uids;
  for (uint16_t k = 1; k <= state.record_count; ++k) uids.push_back(record_uid(k));
  release_list_lock();
  load_list(true);
  std::memcpy(record_slot(2)->city, "Dover", 5);  // Baker, changed since
  record_slot(3)->categories = 2;                 // Carter, filed since: still what the card made
  ASSERT_EQ(SaveResult::Saved, save_list());      // as the full-screen program saves: the list and the index
  write_file("QUORBEL.IDX", "QUORBEL IDENTITY 1 garbage\n");
  unlink(path("QUORBEL.IBK").c_str());

  CardsLoad load;
  auto cards = cards_by_name(&load);
  EXPECT_EQ(IdentityState::Damaged, last_identity_load().state);
  EXPECT_EQ(CardsState::ByContent, load.state);
  EXPECT_EQ(3u, load.reclaimed);
  EXPECT_EQ(1u, load.orphaned);
  EXPECT_EQ(card_of("Adams"), cards["Adams"]);
  EXPECT_EQ(card_of("Carter"), cards["Carter"]);
  EXPECT_EQ(0u, cards.count("Baker"));
  std::vector<std::string> now;
  for (uint16_t k = 1; k <= state.record_count; ++k) now.push_back(record_uid(k));
  EXPECT_EQ(uids[0], now[0]);  // the two Adams, each its own, in order
  EXPECT_NE(uids[1], now[1]);
  EXPECT_EQ(uids[2], now[2]);
  EXPECT_EQ(uids[3], now[3]);
}

// Runs a job's save in a child that stops dead at `checkpoint`, Baker's
// first name and every card's text changed to `mark`.
void stopped_save(const char* checkpoint, const char* mark) {
  pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    fake->in_session = true;
    std::snprintf(fake->stop_at_checkpoint, sizeof fake->stop_at_checkpoint, "%s", checkpoint);
    std::memcpy(record_slot(2)->first_name, mark, std::strlen(mark));
    save_with_cards(mark);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 99) << checkpoint;
}

// Two saves stopped one after the other, at every pair of steps: the
// second never makes the first one's leftover the backup, so every record
// keeps its identity and its card, the one saved with the record that
// stands.
TEST_F(KeptCardsTest, TwoStoppedSavesInARowLoseNoCard) {
  const char* steps[] = {"temp-written", "cards-replaced", "index-replaced", "backup-made", "replaced"};
  for (const char* first : steps) {
    for (const char* second : steps) {
      const std::string where = std::string(first) + ", then " + second;
      empty_folder();
      write_file(kDataFileName, data_file({{"Adams"}, {"Baker"}, {"Carter"}}));
      release_list_lock();
      load_list(true);
      ASSERT_EQ(SaveResult::Saved, save_with_cards());
      stopped_save(first, "Bob");
      cards_by_name();  // the job after it: loads, and saves nothing
      stopped_save(second, "Bea");
      const auto after = cards_by_name();
      EXPECT_EQ(IdentityState::Matched == last_identity_load().state ||
                    IdentityState::FromBackup == last_identity_load().state,
                true)
          << where;
      EXPECT_EQ(3u, after.size()) << where;
      if (after.size() != 3) continue;
      const std::string baker(record_slot(2)->first_name, strnlen(record_slot(2)->first_name, 3));
      EXPECT_EQ(card_of(baker.empty() ? "Baker" : "Baker" + baker), after.at("Baker")) << where;
      EXPECT_TRUE(after.at("Adams") == card_of("Adams") || after.at("Adams") == card_of("AdamsBob") ||
                  after.at("Adams") == card_of("AdamsBea"))
          << where;
    }
  }
}

// A card put under a UID the set has takes its place; the others, and the
// views taken of them, stay as they were.
TEST(KeptCardsSet, APutReplacesOnlyTheCardOfItsUid) {
  KeptCards cards;
  AddressRecord a{}, b{};
  std::strcpy(a.last_name, "Adams");
  std::strcpy(b.last_name, "Baker");
  cards.put("uid-a", a, card_of("Adams"));
  cards.put("uid-b", b, card_of("Baker"));
  const KeptCard* baker = cards.find("uid-b");
  ASSERT_NE(nullptr, baker);
  std::string_view baker_card = baker->card;
  cards.put("uid-a", b, card_of("Adams2"));
  EXPECT_EQ(2u, cards.size());
  ASSERT_NE(nullptr, cards.find("uid-a"));
  EXPECT_EQ(card_of("Adams2"), cards.find("uid-a")->card);
  EXPECT_STREQ("Baker", cards.find("uid-a")->base->last_name);
  EXPECT_EQ(card_of("Baker"), baker_card);
  EXPECT_EQ(nullptr, cards.find("uid-c"));
}

// A cards file of the first version (its digest the index's) is read as
// it was written.
TEST_F(KeptCardsTest, ACardsFileOfTheFirstVersionIsRead) {
  write_file(kDataFileName, data_file({{"Adams"}, {"Baker"}}));
  load_list(true);
  ASSERT_EQ(SaveResult::Saved, save_with_cards());
  std::string file = read_file("QUORBEL.CRD");
  ASSERT_EQ(0u, file.rfind("QUORBEL CARDS 3 ", 0));
  file[14] = '2';
  const size_t end = file.rfind("END ");
  const std::string count = file.substr(end + 4, file.find(' ', end + 4) - end - 4);
  char digest[17];
  std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(digest_bytes(file.data(), end)));
  file = file.substr(0, end) + "END " + count + " " + digest + "\n";
  write_file("QUORBEL.CRD", file);
  expect_the_cards_of_adams_and_baker();
}

TEST_F(KeptCardsTest, ADamagedCardsFileIsSetAsideAndTheListOpens) {
  write_file(kDataFileName, data_file({{"Adams"}, {"Baker"}}));
  load_list(true);
  ASSERT_EQ(SaveResult::Saved, save_with_cards());
  std::string good = read_file("QUORBEL.CRD");
  const std::string cases[] = {
      good.substr(0, good.size() - 3),                           // cut
      good.substr(0, 40) + "X" + good.substr(41),                // a flipped byte
      "QUORBEL CARDS 1 0000000000000001\nCARD a 00 99999999999\n",  // a length past the end
      std::string(5000, '\n'),
  };
  for (const std::string& bytes : cases) {
    write_file("QUORBEL.CRD", bytes);
    unlink(path("QUORBEL.CBK").c_str());
    CardsLoad load;
    auto cards = cards_by_name(&load);
    EXPECT_EQ(2, state.record_count);
    EXPECT_EQ(CardsState::Damaged, load.state);
    EXPECT_TRUE(cards.empty());
    ASSERT_FALSE(load.set_aside.empty());
    EXPECT_EQ(bytes, read_whole_file(load.set_aside));
    unlink(load.set_aside.c_str());
  }
}

}  // namespace
