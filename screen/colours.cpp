#include "screen/colours.h"

#include "screen/console.h"

ColourTable colour_table;

uint8_t role_attribute_for_mode(ColourRole role, int mode) {
  // The colour column: Blue 1 to LightGrey 7, then LightBlue 9 to White 15.
  int r = static_cast<int>(role);
  if (mode == 3) return static_cast<uint8_t>(r < 7 ? r + 1 : r + 2);
  return r < 7 ? 7 : 15;
}

void choose_colours() {
  int mode = query_display_mode();
  for (int r = 0; r < kColourRoleCount; ++r)
    colour_table.attribute[r] = role_attribute_for_mode(static_cast<ColourRole>(r), mode);
  clear_screen();
}
