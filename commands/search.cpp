#include "commands/search.h"

#include <cstddef>

#include "platform/text.h"
#include "screen/colours.h"
#include "screen/line_editor.h"
#include "screen/panels.h"
#include "screen/windows.h"
#include "store/record.h"

namespace {

constexpr int kSearchLength = 20;

// One compared field of the working copy: its buffer (the field's width
// plus the terminator) and whether its letters are compared in upper case.
struct SearchedField {
  char* text;
  size_t size;
  bool upper_case;
};

template <size_t N>
SearchedField field(char (&text)[N], bool upper_case) {
  return SearchedField{text, N, upper_case};
}

// True when the field's first `length` bytes are the search string's. A
// field shorter than the string never matches; the comparison never goes
// beyond the field's buffer, whatever the string's length.
bool begins_with(const SearchedField& f, const char* search, int length) {
  for (int i = 0; i < length; ++i) {
    if (static_cast<size_t>(i) >= f.size - 1) return false;
    if (f.text[i] != search[i]) return false;
  }
  return true;
}

// Tests the ten fields in their order; upper-cases those compared in upper
// case on the way, up to the first that matches.
bool record_matches(const char* search, int length) {
  const SearchedField fields[] = {
      field(current.last_name, true),  field(current.first_name, true), field(current.middle_name, true),
      field(current.address, true),    field(current.city, true),       field(current.state, true),
      field(current.zip_code, false),  field(current.phone_number, false), field(current.birthday, false),
      field(current.notes, true),
  };
  for (const SearchedField& f : fields) {
    if (f.upper_case) upcase_in_place(f.text);
    if (begins_with(f, search, length)) return true;
  }
  return false;
}

// Asks whether to go on; only n or N stops. An empty answer goes on,
// whatever the scratch buffer held before.
bool user_stops() {
  char* answer = reinterpret_cast<char*>(record_buffer);
  int n = edit_line("Continue Search [y/n]? ", answer, attr(ColourRole::Cyan), 1);
  return n > 0 && (answer[0] == 'n' || answer[0] == 'N');
}

}  // namespace

void search_records() {
  char search[kSearchLength + 1] = {};
  int length = edit_line("Search String> ", search, attr(ColourRole::Cyan), kSearchLength);
  if (length == 0) {
    show_error("Search Aborted");
    return;
  }
  upcase_in_place(search);

  uint16_t return_to = state.current_record;
  int hits = 0;
  for (int k = 1; k <= state.record_count; ++k) {
    state.current_record = static_cast<uint16_t>(k);
    unpack_current_record();
    if (!record_matches(search, length)) continue;
    // Unpacks the record afresh, so the panel shows its stored letter case.
    hits += show_current_record();
    return_to = static_cast<uint16_t>(k);
    if (k == state.record_count || user_stops()) break;
  }
  if (hits == 0) show_error("String Not Found");

  // Puts back the letter case the walk changed in the working copy.
  state.current_record = return_to;
  unpack_current_record();
}

void upcase_in_place(char* text) {
  for (; *text; ++text) *text = ascii_upper(*text);
}
