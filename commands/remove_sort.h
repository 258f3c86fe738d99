#ifndef QUORBEL_COMMANDS_REMOVE_SORT_H
#define QUORBEL_COMMANDS_REMOVE_SORT_H

// R: removes the current record after asking.
void remove_record();

#endif  // QUORBEL_COMMANDS_REMOVE_SORT_H
