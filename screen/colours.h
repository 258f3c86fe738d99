// Colour roles: the program names a role, never a colour. The table is
// filled once at start-up from the display mode.
#ifndef QUORBEL_SCREEN_COLOURS_H
#define QUORBEL_SCREEN_COLOURS_H

#include <cstdint>

enum class ColourRole : uint8_t {
  Blue,
  Green,
  Cyan,
  Red,
  Magenta,
  Brown,
  LightGrey,
  LightBlue,
  LightGreen,
  LightCyan,
  LightRed,
  LightMagenta,
  Yellow,
  White,
};
constexpr int kColourRoleCount = 14;

struct ColourTable {
  uint8_t attribute[kColourRoleCount];
};
extern ColourTable colour_table;

inline uint8_t attr(ColourRole role) { return colour_table.attribute[static_cast<int>(role)]; }

// The attribute a role has in a display mode, before the table is filled.
uint8_t role_attribute_for_mode(ColourRole role, int mode);

// Fills the table for the present display mode and clears the screen.
void choose_colours();

// A highlighted category name: the Red role's attribute as background.
inline uint8_t highlight_attribute() { return static_cast<uint8_t>(attr(ColourRole::Red) * 16); }

#endif  // QUORBEL_SCREEN_COLOURS_H
