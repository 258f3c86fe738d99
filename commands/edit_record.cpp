#include "commands/edit_record.h"

#include <cstring>

#include "screen/colours.h"
#include "screen/line_editor.h"
#include "screen/windows.h"
#include "store/identity.h"
#include "store/record.h"

namespace {

// The record both commands build, in the shared scratch area.
AddressRecord& built_record() { return *reinterpret_cast<AddressRecord*>(record_buffer); }

// Asks one question into a field of `width` bytes. A shorter answer is
// followed by one 0 byte; a full-width answer has none; an empty answer
// writes nothing. Gives the number of characters typed.
int ask_field(const char* prompt, char* field, int width) {
  char line[41];
  int length = edit_line(prompt, line, attr(ColourRole::Cyan), width);
  if (length == 0) return 0;
  std::memcpy(field, line, static_cast<size_t>(length));
  if (length < width) field[length] = 0;
  return length;
}

// Prompts 2 to 10, each into its field; gives how many had an answer.
int ask_remaining_fields(AddressRecord& r) {
  int answered = 0;
  answered += ask_field("First Name> ", r.first_name, sizeof r.first_name) > 0;
  answered += ask_field("Middle Name> ", r.middle_name, sizeof r.middle_name) > 0;
  answered += ask_field("Address> ", r.address, sizeof r.address) > 0;
  answered += ask_field("City> ", r.city, sizeof r.city) > 0;
  answered += ask_field("State> ", r.state, sizeof r.state) > 0;
  answered += ask_field("Zip Code> ", r.zip_code, sizeof r.zip_code) > 0;
  answered += ask_field("Phone Number> ", r.phone_number, sizeof r.phone_number) > 0;
  answered += ask_field("Birthday> ", r.birthday, sizeof r.birthday) > 0;
  answered += ask_field("Notes> ", r.notes, sizeof r.notes) > 0;
  return answered;
}

// The categories typed become the record's whole set; an empty answer
// keeps the mask it has.
int ask_categories(AddressRecord& r) {
  char digits[kCategoryCount + 1];
  int length = edit_line("Categories> ", digits, attr(ColourRole::Cyan), kCategoryCount);
  if (length > 0) r.categories = category_mask_from_digits(static_cast<int16_t>(length), digits);
  return length;
}

}  // namespace

void input_record() {
  // Slot 0 holds the header image, so records fill slots 1 to capacity - 1.
  if (state.record_count + 1 >= state.capacity) {
    show_error("Memory Full");
    return;
  }
  std::memset(record_buffer, 0, kRecordSize);
  AddressRecord& r = built_record();
  if (ask_field("Last Name> ", r.last_name, sizeof r.last_name) == 0) return;
  ask_remaining_fields(r);
  ask_categories(r);

  ++state.record_count;
  state.current_record = state.record_count;
  state.modified = 1;
  write_slot(state.record_count, record_buffer);
  give_new_identity(state.record_count);
}

void update_record() {
  if (state.record_count == 0 || state.current_record == 0 || state.current_record > state.record_count) return;
  read_slot(state.current_record, record_buffer);
  AddressRecord& r = built_record();
  int answered = ask_field("Last Name> ", r.last_name, sizeof r.last_name) > 0;
  answered += ask_remaining_fields(r);
  answered += ask_categories(r) > 0;
  if (answered == 0) return;

  state.modified = 1;
  write_slot(state.current_record, record_buffer);
}
