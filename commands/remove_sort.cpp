#include "commands/remove_sort.h"

#include <cstring>

#include "screen/colours.h"
#include "screen/line_editor.h"
#include "screen/windows.h"
#include "store/data_file.h"
#include "store/record.h"
#include "store/sort.h"

namespace {

// The text written over the start of a removed record's last name.
constexpr char kRemovalMarker[16] = "ZZZZZZZZZZZZZZZ";

}  // namespace

void sort_with_messages(uint16_t removed) {
  show_message("Data Being Sorted...");
  sort_records(removed);
  show_message("Sort Finished.");
}

void remove_record() {
  if (state.record_count == 0 || state.current_record == 0 || state.current_record > state.record_count) return;
  char* answer = reinterpret_cast<char*>(record_buffer);
  if (edit_line("Remove this record [y/n]? ", answer, attr(ColourRole::LightRed), 1) == 0) return;
  if (answer[0] != 'y' && answer[0] != 'Y') return;

  uint8_t scratch[kRecordSize];
  read_slot(state.current_record, scratch);
  std::memcpy(scratch, kRemovalMarker, sizeof kRemovalMarker);
  write_slot(state.current_record, scratch);

  sort_with_messages(state.current_record);

  // The marked record now lies in the last slot of the list: drop it.
  --state.record_count;
  state.current_record = state.record_count;
  state.modified = 1;
}
