#include "screen/panels.h"

#include "screen/colours.h"
#include "screen/windows.h"
#include "store/record.h"

void show_header_panel() {}
void show_memory_panel() { state.capacity = capacity_for(state.store_paragraphs); }
void draw_record_window() {}
void show_record_fields() {}
int show_current_record() {
  unpack_current_record();
  return 1;
}
void show_categories_panel() {}
