/*
 * Both ways out, the confirmed question and the signal, meet in one function that clears the
 * screen and ends the program with a green closing line.
 */
#include "store/quit.h"

#include "screen/colours.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/windows.h"

namespace {

[[noreturn]] void say_all_done() {
  clear_screen();
  set_cursor(0, 0);
  fatal_exit("All done!\n\n", attr(ColourRole::Green));
}

}  // namespace

void quit_program() {
  char answer[10] = {};
  if (edit_line("Are you ready to quit [y/n]? ", answer, attr(ColourRole::Cyan), 1) == 0) return;
  if (answer[0] != 'y' && answer[0] != 'Y') return;
  say_all_done();
}

uint64_t free_blocks_on_disk() { return 0; }

void quit_on_signal() { say_all_done(); }
