#ifndef QUORBEL_COMMANDS_REMOVE_SORT_H
#define QUORBEL_COMMANDS_REMOVE_SORT_H

#include <cstdint>

// R: removes the current record after asking.
void remove_record();
// Sorts the list (the record in slot `removed` last), saying so on the
// MessageLine before and after.
void sort_with_messages(uint16_t removed = 0);

#endif  // QUORBEL_COMMANDS_REMOVE_SORT_H
