/*
 * Checks the machine and obtains the record store, draws the panels, loads the list, then reads
 * keys in an endless loop and looks each one up in kCommands. The commands share `state` and the
 * screen; a table row tells what to redraw once its command returns and whether a read-only list
 * refuses it. The loop has no way out of its own: the program ends inside quit_program, which is
 * reached through a row like any other command.
 */
#include "core/program.h"

#include "commands/category_names.h"
#include "commands/edit_record.h"
#include "commands/remove_sort.h"
#include "commands/search.h"
#include "core/navigation.h"
#include "core/quit.h"
#include "platform/system.h"
#include "print/directory.h"
#include "print/labels.h"
#include "screen/colours.h"
#include "screen/console.h"
#include "screen/panels.h"
#include "screen/windows.h"
#include "store/data_file.h"
#include "store/record.h"
#include "commands/title_help.h"

namespace {

constexpr const char* kCommandList = "C, D, H, I, L, R, S, U, V, <, >";

// What the loop redraws after a command returns.
enum class Redraw { Nothing, CurrentRecord, CategoriesPanel };

struct Command {
  uint8_t key;
  void (*run)();
  Redraw redraw;
  bool changes_list;  // refused when the list may only be read
};

const Command kCommands[] = {
    {'c', change_category_name, Redraw::CategoriesPanel, true},
    {'d', directory_command, Redraw::Nothing, false},
    {'l', labels_command, Redraw::Nothing, false},
    {'?', show_help, Redraw::Nothing, false},
    {'h', show_help, Redraw::Nothing, false},
    {'i', input_record, Redraw::CurrentRecord, true},
    {'r', remove_record, Redraw::CurrentRecord, true},
    {'s', search_records, Redraw::Nothing, false},
    {'u', update_record, Redraw::CurrentRecord, true},
    {'v', view_record_by_number, Redraw::Nothing, false},
    {'>', next_record, Redraw::Nothing, false},
    {'<', previous_record, Redraw::Nothing, false},
    {27, quit_program, Redraw::Nothing, false},
};

// Only A to Z move, by 32: 'V' is 86 and becomes 'v', 118. Keys in kCommands must therefore be
// lower case, or they would match nothing.
uint8_t lower_case(uint8_t key) { return key >= 'A' && key <= 'Z' ? static_cast<uint8_t>(key + 32) : key; }

void dispatch(uint8_t key) {
  for (const Command& command : kCommands) {
    if (command.key != key) continue;
    // Tested before run(), so a refused command asks nothing and leaves the list as it is.
    if (command.changes_list && list_is_read_only()) {
      show_error("List Is Read Only");
      return;
    }
    command.run();
    if (command.redraw == Redraw::CurrentRecord) show_current_record();
    if (command.redraw == Redraw::CategoriesPanel) show_categories_panel();
    return;
  }
  show_error("Unknown Command");
}

// The messages of the first three checks are written before the colour
// table is filled, in the value their role has for the present display mode.
[[noreturn]] void fail_start_up(const char* text, ColourRole role) {
  fatal_exit(text, role_attribute_for_mode(role, terminal_has_colour() ? 3 : 7));
}

// The order matters: the checks come before anything is drawn, the colours before the first
// window, and the store is emptied before load_list fills it.
void start_up() {
  if (system_major_version() < 2) fail_start_up("Sorry, but this program requires at least DOS 2.00\n\n", ColourRole::Green);
  if (!system_keep_program_memory(kProgramParagraphs)) fail_start_up("ERROR -- Can't reallocate memory.\n\n", ColourRole::Red);
  if (obtain_record_store() != StoreResult::Obtained) fail_start_up("ERROR -- Can't allocate memory.\n\n", ColourRole::Red);

  choose_colours();
  hide_cursor();
  show_title_screen();

  draw_window(memory_window, "Memory", ColourRole::Brown, ColourRole::LightMagenta);
  clear_window_interior(memory_window);
  state.capacity = capacity_for(state.store_paragraphs);
  show_memory_panel();

  clear_store();
  state.record_count = 0;
  show_header_panel();

  show_message("Loading data...");
  LoadResult loaded = load_list(true);
  if (loaded.found)
    show_header_panel();
  else
    show_message("No Data File");
  // A list that could not be read whole, or that another program holds,
  // may only be read: saving it could lose what was not read, or the other
  // program's changes.
  if (loaded.read_only != ReadOnlyReason::None) {
    // Just one note is shown: when the list is read-only and also has stray bytes, the reason for
    // read-only wins.
    show_error(read_only_text(loaded.read_only));
  } else if (loaded.stray_bytes != 0) {
    show_error(kStrayBytesText);
  }

  draw_window(categories_window, "Categories", ColourRole::Cyan, ColourRole::LightRed);
  show_categories_panel();

  draw_window(input_window, "Input", ColourRole::Magenta, ColourRole::White);
  clear_window_interior(input_window);

  // This is 1 for an empty list too, when record_count is 0, so code that steps from it must test
  // the count first, as next_record does.
  state.current_record = 1;
  draw_record_window();
  unpack_current_record();
  show_record_fields();
}

}  // namespace

void run_program() {
  reset_record_state();
  reset_console();
  set_key_closed_hook(quit_on_signal);
  start_up();
  for (;;) {
    // Written anew on each turn, because a command may have changed the count or put its own
    // prompt where the command list stands.
    print_labelled_value(26, 2, "Records     : ", attr(ColourRole::Green), "%04d", attr(ColourRole::Yellow),
                         state.record_count);
    print_at(26, 21, "Commands: ", attr(ColourRole::LightMagenta));
    write_text(kCommandList, attr(ColourRole::Yellow));
    uint8_t key = lower_case(read_key());
    // Blanked after the key is read and before the command runs, so a message stays up until the
    // next key.
    show_message("");
    show_error("");
    dispatch(key);
  }
}
