// The order of the list: records by their bytes from the last name on.
#ifndef QUORBEL_STORE_SORT_H
#define QUORBEL_STORE_SORT_H

#include <cstdint>

// Puts records 1 to record_count in order of their leading bytes (stable).
// The record in slot `removed` (0: none) sorts after every other, whatever
// its bytes. The record on display stays current in its new slot.
void sort_records(uint16_t removed = 0);

#endif  // QUORBEL_STORE_SORT_H
