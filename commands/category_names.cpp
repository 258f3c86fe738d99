#include "commands/category_names.h"

#include <cstring>

#include "screen/colours.h"
#include "screen/line_editor.h"
#include "screen/panels.h"
#include "screen/windows.h"
#include "store/record.h"

void change_category_name() {
  char line[kCategoryNameLength + 1] = {};
  if (edit_line("Category To Change> ", line, attr(ColourRole::Cyan), 1) == 0) return;
  long k = decimal_value(line);
  if (k < 1 || k > kCategoryCount) {
    show_error("Category Number Out Of Range");
    return;
  }
  int length = edit_line("New Category Name> ", line, attr(ColourRole::Cyan), kCategoryNameLength);
  if (length == 0) return;

  std::memcpy(category_table.names[k - 1], line, static_cast<size_t>(length) + 1);
  // Unpacking record number 0 brings the names of the header image in slot 0
  // back into the table (the header panel does it, and so does showing
  // record 0 once the last record is removed). The new name goes into the
  // header image too, so that it is not lost before the save, which builds
  // slot 0 afresh anyway: 10 bytes, 0-padded, no terminator when full.
  uint8_t* name = slot(0) + 10 + 10 * (k - 1);
  std::memset(name, 0, kCategoryNameLength);
  std::memcpy(name, line, static_cast<size_t>(length));

  show_categories_panel();
  state.modified = 1;
}
