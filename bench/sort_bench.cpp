// The sort of a full store (3,412 records) in random, sorted and reversed
// order, against the plain exchange sort with full passes whose order it
// keeps. Each run reports both times and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "store/sort.h"
#include "store/record.h"

namespace {

constexpr int kFullList = 3412;
// The values go out as benchmark arguments 0, 1 and 2, and BM_SortFullList casts them back.
enum Order { Random, Sorted, Reversed };

uint8_t memory[kStoreRequestParagraphs * kParagraph];
std::vector<uint8_t> original;  // the list every run starts from

// Orders two records byte by byte, as unsigned values, up to the first 0 byte they share. Two
// records that both begin with "Abc" and a 0 give 0 at index 3, whatever bytes follow, so such a
// pair counts as equal.
int compare(const uint8_t* a, const uint8_t* b) {
  for (int i = 0; i < kRecordSize; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (a[i] == 0) return 0;
  }
  return 0;
}

// The exchange sort: copy each neighbouring pair into two scratch records,
// exchange them when the first is greater, repeat whole passes until one
// exchanges nothing.
void exchange_sort() {
  uint8_t a[kRecordSize], b[kRecordSize];
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    for (uint16_t i = 1; i < state.record_count; ++i) {
      read_slot(i, a);
      read_slot(static_cast<uint16_t>(i + 1), b);
      // Only a strictly greater record moves, so equal neighbours keep their order. With >= an
      // equal pair would be exchanged in every pass and the loop would never end.
      if (compare(a, b) > 0) {
        write_slot(static_cast<uint16_t>(i + 1), a);
        write_slot(i, b);
        exchanged = true;
      }
    }
  }
}

void build_list(Order order) {
  // The fixed seed gives all three orders the same set of records.
  std::mt19937 random(1990);
  std::uniform_int_distribution<int> letter(0, 25), length(3, 12);
  std::vector<std::vector<uint8_t>> records(kFullList, std::vector<uint8_t>(kRecordSize, 0));
  for (auto& r : records) {
    int n = length(random);
    r[0] = static_cast<uint8_t>('A' + letter(random));
    for (int i = 1; i < n; ++i) r[i] = static_cast<uint8_t>('a' + letter(random));
    // The name takes 3 to 12 bytes, so these eight lie behind its 0, where compare() does not
    // look. They tell records with equal names apart, which lets the final memcmp notice ties that
    // changed places.
    for (int i = 0; i < 8; ++i) r[20 + i] = static_cast<uint8_t>('a' + letter(random));
  }
  auto less = [](const std::vector<uint8_t>& x, const std::vector<uint8_t>& y) { return compare(x.data(), y.data()) < 0; };
  if (order == Sorted) std::stable_sort(records.begin(), records.end(), less);
  if (order == Reversed) {
    std::stable_sort(records.begin(), records.end(), less);
    std::reverse(records.begin(), records.end());
  }
  original.clear();
  for (auto& r : records) original.insert(original.end(), r.begin(), r.end());
}

void restore_list() {
  store_memory = memory;
  state.store_paragraphs = kStoreRequestParagraphs;
  state.capacity = capacity_for(kStoreRequestParagraphs);
  state.record_count = kFullList;
  state.current_record = 1;
  std::memcpy(slot(1), original.data(), original.size());
}

template <typename Sort>
double seconds_of(Sort sort) {
  restore_list();
  auto start = std::chrono::steady_clock::now();
  sort();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The exchange sort runs once for each order, outside the measured loop, and its result is what
// sort_records() must give byte for byte.
void BM_SortFullList(benchmark::State& st) {
  build_list(static_cast<Order>(st.range(0)));
  double exchange = seconds_of(exchange_sort);
  // Copied out now, because restore_list() overwrites the store before each run below.
  std::vector<uint8_t> expected(slot(1), slot(1) + original.size());
  double fast = 0;
  for (auto _ : st) {
    // Refilling the store stays out of the framework's time. The clock below times the same call
    // again, for the ratio.
    st.PauseTiming();
    restore_list();
    st.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    sort_records();
    fast += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  fast /= static_cast<double>(st.iterations());
  // Checks the list the last run left, over whole records and not just up to their first 0.
  if (std::memcmp(slot(1), expected.data(), expected.size()) != 0) st.SkipWithError("the orders differ");
  st.counters["exchange_ms"] = exchange * 1e3;
  st.counters["fast_ms"] = fast * 1e3;
  st.counters["ratio"] = fast > 0 ? exchange / fast : 0;
}
BENCHMARK(BM_SortFullList)->Arg(Random)->Arg(Sorted)->Arg(Reversed)->ArgName("order")->Unit(benchmark::kMillisecond);

}  // namespace
