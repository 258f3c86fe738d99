#include "core/quit.h"

#include <cstdio>
#include <climits>
#include <cstring>
#include <string>

#include "commands/remove_sort.h"
#include "platform/text.h"
#include "screen/colours.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/panels.h"
#include "screen/windows.h"
#include "store/data_file.h"
#include "store/record.h"

namespace {

[[noreturn]] void say_all_done() {
  clear_screen();
  set_cursor(0, 0);
  fatal_exit("All done!\n\n", attr(ColourRole::Green));
}

// The new file's size in blocks: the header block and one per record.
uint64_t blocks_needed() { return static_cast<uint64_t>(state.record_count) + 1; }

}  // namespace

void quit_program() {
  char answer[10] = {};
  if (edit_line("Are you ready to quit [y/n]? ", answer, attr(ColourRole::Cyan), 1) == 0) return;
  if (answer[0] != 'y' && answer[0] != 'Y') return;
  // A list that may only be read was never changed: there is nothing to save.
  if (!state.modified || list_is_read_only()) say_all_done();

  sort_with_messages();
  while (blocks_needed() > free_blocks_on_disk()) {
    show_error("Not Enough Disk Space");
    edit_line("Replace and press [Return] ", answer, attr(ColourRole::Cyan), 0);
  }
  // The old list becomes QUORBEL.BAK inside the save, once the new list is
  // whole on the disk.
  show_message("Saving Data To Disk");
  SaveResult saved = save_list();
  if (saved == SaveResult::Saved) say_all_done();

  // Nothing was lost: the old files are as they were, the reason stands on
  // the error line, and the changed list stays in memory with `modified`
  // set, so the user can make room and quit again. The sort may have moved
  // the current record to another slot: show it under its new number.
  show_error(save_result_text(saved));
  show_current_record();
}

uint64_t free_blocks_on_disk() {
  uint64_t bytes = 0;
  // When the free space cannot be learned the save goes ahead; a disk that
  // is really full makes the save fail, and that leaves the old files whole.
  if (!list_folder_free_bytes(&bytes)) return UINT64_MAX;
  return bytes / kRecordSize;
}

void quit_on_signal() {
  // Saving reads no key, but a closed terminal answers every read at once:
  // a call made while the list is being saved ends the program at once.
  static bool saving = false;
  if (!saving && state.modified && !list_is_read_only()) {
    saving = true;
    sort_with_messages();
    SaveResult saved = save_list();
    if (saved != SaveResult::Saved) {
      // The terminal is given back first, so that the reason can be read.
      char reason[PATH_MAX + 400];
      int error = last_save_error();
      const std::string& file = last_save_file();
      std::snprintf(reason, sizeof reason, "quorbel: the changed list was not saved: %s%s%s%s%s\n",
                    shown(save_result_text(saved)).c_str(), error ? ": " : "", error ? std::strerror(error) : "",
                    file.empty() ? "" : " (", file.empty() ? "" : (shown(file) + ")").c_str());
      end_program_saying(1, reason);
    }
  }
  say_all_done();
}
