/*
 * Puts a ContactReader at the start of a text and records why a reading failed.
 */
#include "contacts/reader_state.h"

#include <utility>

void begin_text(ContactReader& reader, std::string_view utf8) {
  // Pointers only: the text must outlive the reading.
  reader.at = utf8.data();
  reader.end = utf8.data() + utf8.size();
  reader.line = 1;
  reader.error.clear();
  reader.error_line = 0;
  reader.first_row = true;
  reader.quorbel_file = false;
}

void read_failed(ContactReader& reader, int line, std::string what) {
  reader.error = std::move(what);
  reader.error_line = line;
}
