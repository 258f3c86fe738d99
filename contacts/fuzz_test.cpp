// The readers never crash, hang or read out of bounds: every fixture, cut,
// repeated, with bytes flipped and lines folded at random, read in every
// format. The seed is fixed (printed with any failure); QUORBEL_FUZZ_SEED
// sets another, or "random" one from the clock.
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "contacts/categories.h"
#include "contacts/charset.h"
#include "contacts/contact_reader.h"
#include "contacts/contact_writer.h"
#include "contacts/map_record.h"

namespace {

constexpr int kRounds = 4000;

std::vector<std::string> fixtures() {
  std::vector<std::string> out;
  DIR* dir = opendir(QUORBEL_CONTACTS_FIXTURES);
  if (dir == nullptr) return out;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(std::string(QUORBEL_CONTACTS_FIXTURES) + "/" + e->d_name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    out.push_back(s.str());
  }
  closedir(dir);
  return out;
}

std::string mutate(std::string text, std::mt19937& random) {
  int changes = 1 + random() % 4;
  for (int c = 0; c < changes; ++c) {
    size_t at = text.empty() ? 0 : random() % (text.size() + 1);
    switch (random() % 7) {
      case 0:  // cut
        text.resize(at);
        break;
      case 1: {  // repeat a piece
        size_t n = random() % 200;
        text.insert(at, text.substr(at, n));
        break;
      }
      case 2:  // flip bytes
        for (int i = 0; i < 8 && !text.empty(); ++i)
          text[random() % text.size()] ^= static_cast<char>(1 << (random() % 8));
        break;
      case 3:  // fold a line here
        text.insert(at, random() % 2 ? "\r\n " : "=\n");
        break;
      case 4: {  // a byte that means something to one of the readers
        static const char kMeaningful[] = "\"\\,;:=\n\r[]#.\xC3\xE2\xFF\xFE\x80";
        text.insert(at, 1, kMeaningful[random() % (sizeof kMeaningful - 1)]);
        break;
      }
      case 5:  // drop a piece
        text.erase(at, random() % 64);
        break;
      case 6: {  // random bytes
        size_t n = random() % 16;
        for (size_t i = 0; i < n; ++i) text.insert(text.begin() + static_cast<long>(at), static_cast<char>(random()));
        break;
      }
    }
  }
  return text;
}

// Reads all of it; fails when the reader stops making progress.
void read_all(const std::string& bytes, ContactFormat format) {
  std::string converted, error;
  std::string_view text;
  Charset charset;
  if (!file_text_as_utf8(format, bytes, converted, text, charset, error)) return;
  ContactReader reader;
  if (!start_reading(reader, text, format)) {
    EXPECT_GE(reader.error_line, 1);
    return;
  }
  Contact c;
  MappedContact m;
  CategoryTable table{};
  size_t steps = 0;
  for (;;) {
    ReadStep step = read_contact(reader, c);
    if (step == ReadStep::Malformed) {
      EXPECT_GE(reader.error_line, 1);
      EXPECT_FALSE(reader.error.empty());
      return;
    }
    if (step == ReadStep::End) return;
    ASSERT_LE(++steps, text.size() + 2) << "the reader does not move on";
    AddressRecord r;
    map_contact(c, r, m);
    r.categories = categories_by_name(c, table, m);
    adopt_category_names(c, table);
    // What was read can always be written out again.
    std::string out;
    write_contacts(ExportFormat::Vcard3, {&r}, table, out);
    EXPECT_TRUE(is_utf8(out));
  }
}

}  // namespace

TEST(Fuzz, ReadersSurviveMutatedFixtures) {
  // One seed in every run, so that a failure in CI comes back on any
  // machine; QUORBEL_FUZZ_SEED=N tries another, =random one from the clock.
  const char* given = std::getenv("QUORBEL_FUZZ_SEED");
  unsigned seed = 20261222u;
  if (given != nullptr && std::strcmp(given, "random") == 0)
    seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  else if (given != nullptr)
    seed = static_cast<unsigned>(std::strtoul(given, nullptr, 10));
  SCOPED_TRACE("QUORBEL_FUZZ_SEED=" + std::to_string(seed));
  std::vector<std::string> inputs = fixtures();
  ASSERT_GE(inputs.size(), 10u);
  std::mt19937 random(seed);
  for (int round = 0; round < kRounds && !HasFailure(); ++round) {
    std::string text = mutate(inputs[random() % inputs.size()], random);
    for (ContactFormat f : {ContactFormat::Auto, ContactFormat::Vcard, ContactFormat::Csv, ContactFormat::Abook})
      read_all(text, f);
  }
  if (HasFailure()) std::printf("fuzz seed: %u\n", seed);
}
