/*
 * Changes which record is current, keeping the number chosen within 1 to state.record_count, and
 * redraws it.
 */
#include "core/navigation.h"

#include "screen/colours.h"
#include "screen/line_editor.h"
#include "screen/panels.h"
#include "screen/windows.h"
#include "store/record.h"

void view_record_by_number() {
  // The answer is typed over record_buffer, so what was there is lost.
  char* answer = reinterpret_cast<char*>(record_buffer);
  if (edit_line("Record Number ? ", answer, attr(ColourRole::Cyan), 4) == 0) return;
  long number = decimal_value(answer);
  // The test comes before the cast to 16 bits. With 12 records 13 is refused; on an empty list
  // every number is.
  if (number < 1 || number > state.record_count) {
    show_error("Record Number Out Of Range");
    return;
  }
  state.current_record = static_cast<uint16_t>(number);
  show_current_record();
}

void next_record() {
  if (state.record_count == 0) return;
  state.current_record =
      state.current_record < state.record_count ? static_cast<uint16_t>(state.current_record + 1) : 1;
  show_current_record();
}

void previous_record() {
  if (state.record_count == 0) return;
  state.current_record =
      state.current_record > 1 ? static_cast<uint16_t>(state.current_record - 1) : state.record_count;
  show_current_record();
}
