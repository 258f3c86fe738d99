#include "commands/remove_sort.h"

#include "screen/windows.h"

void remove_record() { show_error("Unknown Command"); }
void sort_records() {}
