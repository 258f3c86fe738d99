// What one step to the next record costs on the wire: the bytes the
// terminal is sent when `>` redraws the record window for another record,
// after the first full draw of the main screen.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/terminal_ncurses.h"
#include "screen/colours.h"
#include "screen/console.h"
#include "screen/panels.h"
#include "screen/windows.h"
#include "store/record.h"

namespace {

// Flushes first, because bytes still in the stdio buffer are not in the size that fstat gives.
long file_size(FILE* f) {
  std::fflush(f);
  struct stat s;
  fstat(fileno(f), &s);
  return static_cast<long>(s.st_size);
}

// Field text without its 0 byte: a full field has none.
void put(char* field, size_t width, const char* text) { std::memcpy(field, text, std::min(width, std::strlen(text))); }

// Draws the whole main screen once into a temporary file, then flips between two records. The
// growth of that file over the loop, divided by the steps, is the result.
void BM_NextRecordBytes(benchmark::State& st) {
  // A temporary file has no window size to ask for, so the 25 lines by 80 columns come from the
  // environment, set before the terminal is opened.
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  FILE* out = std::tmpfile();
  FILE* in = std::fopen("/dev/null", "r");
  terminal_open_on("xterm-256color", out, in);
  reset_console();
  console.terminal_is_open = true;
  choose_colours();

  // Room for slot 0 and two records. Static storage starts all zero, so a short text is followed
  // by 0 although put() copies none.
  static uint8_t block[3 * kRecordSize];
  reset_record_state();
  store_memory = block;
  state.store_paragraphs = 3 * kRecordSize / kParagraph;
  state.capacity = capacity_for(state.store_paragraphs);
  state.record_count = 2;
  AddressRecord& a = *record_slot(1);
  put(a.last_name, 20, "Smith");
  put(a.first_name, 20, "John");
  put(a.middle_name, 20, "Quincy");
  put(a.address, 40, "12 Elm St");
  put(a.city, 20, "Springfield");
  put(a.state, 2, "IL");
  put(a.zip_code, 5, "62704");
  put(a.phone_number, 13, "555-0100");
  put(a.birthday, 10, "March 3");
  a.categories = 0x05;
  AddressRecord& b = *record_slot(2);
  // Has no middle name, phone number or birthday where the first record does, and notes where the
  // first has none, so a step has to blank old text as well as write new.
  put(b.last_name, 20, "Baker");
  put(b.first_name, 20, "Ann");
  put(b.address, 40, "4 Oak Avenue");
  put(b.city, 20, "Rome");
  put(b.state, 2, "GA");
  put(b.zip_code, 5, "30161");
  put(b.notes, 40, "cousin");
  b.categories = 0x80;

  draw_window(memory_window, "Memory", ColourRole::Brown, ColourRole::LightMagenta);
  show_memory_panel();
  show_header_panel();
  draw_window(categories_window, "Categories", ColourRole::Cyan, ColourRole::LightRed);
  draw_window(input_window, "Input", ColourRole::Magenta, ColourRole::White);
  state.current_record = 1;
  show_current_record();
  present_screen();
  // Taken after the first present_screen(), so that the full draw does not count towards the
  // steps.
  long full = file_size(out);
  long steps = 0;
  for (auto _ : st) {
    // Goes from 1 to 2 and back, so each step shows a record other than the one on the screen.
    state.current_record = static_cast<uint16_t>(state.current_record == 1 ? 2 : 1);
    show_current_record();
    present_screen();
    ++steps;
  }
  st.counters["first_draw_bytes"] = static_cast<double>(full);
  st.counters["bytes_per_step"] = static_cast<double>(file_size(out) - full) / static_cast<double>(steps);
  terminal_close("", 7);
  console.terminal_is_open = false;
}
BENCHMARK(BM_NextRecordBytes);

}  // namespace

// Defines main for the benchmarks linked into the program, so a second one there would clash with
// it.
BENCHMARK_MAIN();
