#ifndef QUORBEL_COMMANDS_REMOVE_SORT_H
#define QUORBEL_COMMANDS_REMOVE_SORT_H

// R: removes the current record after asking.
void remove_record();
// Puts records 1 to record_count in order of their leading bytes (stable).
void sort_records();

#endif  // QUORBEL_COMMANDS_REMOVE_SORT_H
