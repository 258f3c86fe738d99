#ifndef QUORBEL_COMMANDS_CATEGORY_NAMES_H
#define QUORBEL_COMMANDS_CATEGORY_NAMES_H

// C: gives one of the eight categories a new name.
void change_category_name();

#endif  // QUORBEL_COMMANDS_CATEGORY_NAMES_H
