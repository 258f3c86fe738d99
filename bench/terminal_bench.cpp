// What one step to the next record costs on the wire: the bytes the
// terminal is sent when the record window's fields change.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "platform/terminal_ncurses.h"
#include "screen/colours.h"
#include "screen/console.h"
#include "screen/windows.h"

namespace {

long file_size(FILE* f) {
  std::fflush(f);
  struct stat s;
  fstat(fileno(f), &s);
  return static_cast<long>(s.st_size);
}

void show_record(const char* name, const char* address) {
  clear_area(10, 35, 16, 74);
  print_at(35, 11, name, attr(ColourRole::Yellow));
  print_at(35, 12, address, attr(ColourRole::Yellow));
  print_at(35, 13, "Springfield, IL  62704", attr(ColourRole::Yellow));
  print_at(35, 15, "555-0100", attr(ColourRole::Yellow));
}

void BM_NextRecordBytes(benchmark::State& st) {
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  FILE* out = std::tmpfile();
  FILE* in = std::fopen("/dev/null", "r");
  terminal_open_on("xterm-256color", out, in);
  reset_console();
  console.terminal_is_open = true;
  choose_colours();
  draw_window(record_window, "Record: 1", ColourRole::Red, ColourRole::LightCyan);
  show_record("Smith, John Quincy", "12 Elm St");
  present_screen();
  long full = file_size(out);
  long change = 0;
  int i = 0;
  for (auto _ : st) {
    long before = file_size(out);
    if (++i % 2)
      show_record("Baker, Ann", "4 Oak Avenue");
    else
      show_record("Smith, John Quincy", "12 Elm St");
    present_screen();
    change = file_size(out) - before;
  }
  st.counters["first_draw_bytes"] = static_cast<double>(full);
  st.counters["change_bytes"] = static_cast<double>(change);
  terminal_close("");
  console.terminal_is_open = false;
}
BENCHMARK(BM_NextRecordBytes);

}  // namespace

BENCHMARK_MAIN();
