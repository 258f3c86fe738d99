// The longest search: a string that no record holds, over a full store of
// 3,412 records whose every field is full and shares all but the string's
// last character, so each record is unpacked, upper-cased and compared to
// the end of every field.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/search.h"
#include "platform/terminal_ncurses.h"
#include "screen/colours.h"
#include "screen/console.h"
#include "store/record.h"

namespace {

constexpr uint16_t kFullCapacity = 3413;
constexpr const char* kAnswer = "ABCDEFGHIJKLMNOPQRSZ\r";  // differs from every field at its 20th byte
constexpr int kIterations = 200;

void fill(char* field, size_t width, bool lower_case) {
  for (size_t i = 0; i < width; ++i) field[i] = static_cast<char>((lower_case ? 'a' : 'A') + i % 26);
}

void BM_SearchWithoutHit(benchmark::State& st) {
  // The keys: one search string for every run, read through the terminal.
  FILE* in = std::tmpfile();
  for (int i = 0; i < 20 * kIterations; ++i) std::fputs(kAnswer, in);
  std::rewind(in);
  FILE* out = std::fopen("/dev/null", "w");
  terminal_open_on("xterm-256color", out, in);
  reset_console();
  console.terminal_is_open = true;
  choose_colours();
  // The screen model is not sent: the walk is measured, not the drawing.
  console.terminal_is_open = false;

  std::vector<uint8_t> block(static_cast<size_t>(kFullCapacity) * kRecordSize);
  reset_record_state();
  store_memory = block.data();
  state.capacity = kFullCapacity;
  for (uint16_t k = 1; k < kFullCapacity; ++k) {
    AddressRecord& r = *record_slot(k);
    fill(r.last_name, sizeof r.last_name, true);
    fill(r.first_name, sizeof r.first_name, true);
    fill(r.middle_name, sizeof r.middle_name, true);
    fill(r.address, sizeof r.address, true);
    fill(r.city, sizeof r.city, true);
    fill(r.state, sizeof r.state, true);
    fill(r.zip_code, sizeof r.zip_code, false);
    fill(r.phone_number, sizeof r.phone_number, false);
    fill(r.birthday, sizeof r.birthday, false);
    fill(r.notes, sizeof r.notes, true);
    r.categories = 0xFF;
  }
  state.record_count = kFullCapacity - 1;
  state.current_record = 1;

  for (auto _ : st) {
    search_records();
    benchmark::ClobberMemory();
  }
  if (state.current_record != 1) st.SkipWithError("the search found a record");
  st.counters["records"] = state.record_count;
  st.counters["records_per_second"] =
      benchmark::Counter(static_cast<double>(state.record_count), benchmark::Counter::kIsIterationInvariantRate);

  terminal_close("", 7);
  store_memory = nullptr;
  std::fclose(in);
  std::fclose(out);
}
// Fixed iterations: each run reads its answer from the prepared keys.
BENCHMARK(BM_SearchWithoutHit)->Iterations(kIterations)->Unit(benchmark::kMicrosecond);

}  // namespace
